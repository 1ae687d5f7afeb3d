#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "msgcore/Ls11.h"
#include "msgcore/MsgFile.h"

namespace msg {

// Unpacks a compressed data region in memory into UnpackedSize bytes. Anything but a
// decode that fills the whole output throws MsgError naming `path`, what the decoder
// met and how far it got; so does an UnpackedSize too large to hold.
std::vector<uint8_t> UnpackDataRegion(const std::string& path, TLs11Decoder& decoder,
                                      const Dictionary& Dict, std::span<const uint8_t> Data,
                                      uint32_t UnpackedSize);

}  // namespace msg
