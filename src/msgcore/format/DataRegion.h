#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "msgcore/codec/Ls11.h"
#include "msgcore/platform/LargeBuffer.h"

namespace msg {

// Unpacks a compressed data region in memory into UnpackedSize bytes. Anything but a
// decode that fills the whole output throws StreamDamaged naming `path`, how the
// decode ended and how far it got. Memory follows what the stream produces, not what
// the header claims: a few bytes of stream claiming gigabytes are refused after a
// megabyte. An output the stream fills but memory cannot hold throws UnpackedTooLarge.
ByteBuffer UnpackDataRegion(const std::string& path, TLs11Decoder& decoder, const Dictionary& Dict,
                            std::span<const uint8_t> Data, uint32_t UnpackedSize);

// The bytes of the data region that a decode from a file holds at once.
inline constexpr size_t kRegionPiece = size_t{1} << 20;

// The same for a region of PackedSize bytes that `read` gives at most kRegionPiece
// bytes at a time, so that only the unpacked block is held whole. What `read` throws
// goes through.
ByteBuffer UnpackDataRegion(const std::string& path, TLs11Decoder& decoder, const Dictionary& Dict,
                            const Ls11BlockReader& read, uint32_t PackedSize,
                            uint32_t UnpackedSize);

}  // namespace msg
