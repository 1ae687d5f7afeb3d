#include "msgcore/DataRegion.h"

#include <new>

#include "msgcore/MsgError.h"

namespace msg {

std::vector<uint8_t> UnpackDataRegion(const std::string& path, TLs11Decoder& decoder,
                                      const Dictionary& Dict, std::span<const uint8_t> Data,
                                      uint32_t UnpackedSize) {
  std::vector<uint8_t> unpacked;
  try {
    unpacked.resize(UnpackedSize);
  } catch (const std::bad_alloc&) {
    throw MsgError("文件 " + path + " 解压后有 " + std::to_string(UnpackedSize) +
                   " 字节，内存不足");
  }
  const Ls11Result result = decoder.Decode(Dict, Data.data(), static_cast<uint32_t>(Data.size()),
                                           unpacked.data(), UnpackedSize);
  if (!result.Complete()) {
    throw MsgError("文件 " + path + " 的压缩数据损坏：" + Ls11EndText(result.end) + "（解出 " +
                   std::to_string(result.produced) + " / " + std::to_string(UnpackedSize) +
                   " 字节）");
  }
  return unpacked;
}

}  // namespace msg
