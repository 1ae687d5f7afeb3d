#include "msgcore/format/DataRegion.h"

#include <algorithm>
#include <new>

#include "msgcore/error/MsgError.h"
#include "msgcore/platform/LargeBuffer.h"

namespace msg {
namespace {

// The output first given to the decoder: enough for any stream that packs no better
// than 16 to 1, so that a real file decodes in one pass, yet small enough that a
// header claiming gigabytes over a few bytes of stream costs a megabyte.
constexpr uint64_t kFirstOutputFloor = uint64_t{1} << 20;
constexpr uint64_t kFirstOutputRatio = 16;
constexpr uint64_t kGrowth = 4;

// Runs `decode` into outputs that grow with what the stream produces: a decode that
// fills a smaller output is the start of the whole one, so it is run again into a
// larger one until it ends early or reaches UnpackedSize. Memory follows the stream,
// not the header.
template <typename Decode>
ByteBuffer UnpackGrowing(const std::string& path, uint32_t PackedSize, uint32_t UnpackedSize,
                         const Decode& decode) {
  uint64_t limit = std::min<uint64_t>(
      UnpackedSize, std::max(kFirstOutputFloor, kFirstOutputRatio * uint64_t{PackedSize}));
  ByteBuffer unpacked;  // only a decode that fills it whole is returned
  for (;;) {
    try {
      unpacked.clear();
      unpacked.shrink_to_fit();
      ReserveLarge(unpacked, static_cast<size_t>(limit));
      unpacked.resize(static_cast<size_t>(limit));
    } catch (const std::bad_alloc&) {
      throw MsgError(ErrorKind::UnpackedTooLarge, ErrorDetails().Path(path).Need(UnpackedSize));
    }
    const Ls11Result result = decode(unpacked.data(), static_cast<uint32_t>(limit));
    if (result.Complete() && limit == UnpackedSize) return unpacked;
    if (!result.Complete()) {
      throw MsgError(
          ErrorKind::StreamDamaged,
          ErrorDetails().Path(path).End(result.end).Have(result.produced).Need(UnpackedSize));
    }
    limit = std::min<uint64_t>(UnpackedSize, kGrowth * limit);
  }
}

}  // namespace

ByteBuffer UnpackDataRegion(const std::string& path, TLs11Decoder& decoder, const Dictionary& Dict,
                            std::span<const uint8_t> Data, uint32_t UnpackedSize) {
  const auto packedSize = static_cast<uint32_t>(Data.size());
  return UnpackGrowing(path, packedSize, UnpackedSize, [&](uint8_t* out, uint32_t size) {
    return decoder.Decode(Dict, Data.data(), packedSize, out, size);
  });
}

ByteBuffer UnpackDataRegion(const std::string& path, TLs11Decoder& decoder, const Dictionary& Dict,
                            const Ls11BlockReader& read, uint32_t PackedSize,
                            uint32_t UnpackedSize) {
  return UnpackGrowing(path, PackedSize, UnpackedSize, [&](uint8_t* out, uint32_t size) {
    return decoder.DecodePieces(Dict, read, PackedSize, kRegionPiece, out, size);
  });
}

}  // namespace msg
