/*
 * Allocates the output at its declared size, has the caller's decoder fill it from the packed
 * bytes, and returns it only after a complete decode.
 */
#include "msgcore/DataRegion.h"

#include <new>

#include "msgcore/MsgError.h"

namespace msg {

std::vector<uint8_t> UnpackDataRegion(const std::string& path, TLs11Decoder& decoder,
                                      const Dictionary& Dict, std::span<const uint8_t> Data,
                                      uint32_t UnpackedSize) {
  std::vector<uint8_t> unpacked;
  try {
    // Allocated before decoding, so a size that memory cannot hold is reported with the path and
    // no input is read.
    unpacked.resize(UnpackedSize);
  } catch (const std::bad_alloc&) {
    throw MsgError(ErrorKind::UnpackedTooLarge, ErrorDetails().Path(path).Need(UnpackedSize));
  }
  const Ls11Result result = decoder.Decode(Dict, Data.data(), static_cast<uint32_t>(Data.size()),
                                           unpacked.data(), UnpackedSize);
  // Partial output is dropped, not returned: 60 bytes produced of 100 throws with Have 60 and Need
  // 100.
  if (!result.Complete()) {
    throw MsgError(
        ErrorKind::StreamDamaged,
        ErrorDetails().Path(path).End(result.end).Have(result.produced).Need(UnpackedSize));
  }
  return unpacked;
}

}  // namespace msg
