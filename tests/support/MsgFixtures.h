#pragma once

// Message files made for tests, benchmarks and the sample: stored files from a list of
// texts, compressed ones, and raw headers.
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "msgcore/codec/Ls11Encoder.h"
#include "msgcore/format/MsgBlock.h"
#include "msgcore/format/MsgFile.h"
#include "support/TestFiles.h"

namespace msgtest {

// The bytes of a whole message file: the header, with zeros where nothing is
// interpreted, then `data`.
inline Bytes BuildMsgFile(const msg::Dictionary& dict, uint32_t packedSize, uint32_t unpackedSize,
                          std::span<const uint8_t> data) {
  // Sized once and filled by memcpy: gcc 12 at -O3 reports a false -Warray-bounds for
  // an insert or copy at the end.
  Bytes file(msg::kHeaderSize + data.size(), 0);
  std::memcpy(file.data() + msg::kDictOffset, dict.data(), msg::kDictSize);
  msg::WriteSizeFields(file, packedSize, unpackedSize);
  if (!data.empty()) std::memcpy(file.data() + msg::kHeaderSize, data.data(), data.size());
  return file;
}

inline msg::Dictionary TestDict() {
  msg::Dictionary d{};
  for (size_t i = 0; i < d.size(); ++i) d[i] = static_cast<uint8_t>(i);
  return d;
}

// A stored message file holding `texts`, as the editor writes it (with the FF marker).
inline Bytes StoredFile(const std::vector<std::string>& texts) {
  Bytes block = msg::BuildMsgBlock(texts);
  const auto size = static_cast<uint32_t>(block.size());
  block.push_back(msg::kEndMarker);
  return BuildMsgFile(TestDict(), size, size, block);
}

// A file with arbitrary sizes in its header and `data` after it.
inline Bytes RawFile(uint32_t packed, uint32_t unpacked, const Bytes& data) {
  return BuildMsgFile(TestDict(), packed, unpacked, data);
}

// A compressed message file holding `texts`: the block encoded as an LS11 stream.
inline Bytes CompressedFile(const std::vector<std::string>& texts) {
  const Bytes block = msg::BuildMsgBlock(texts);
  msg::Ls11Encoded packed = msg::Ls11Encode(block);
  // Equal sizes would mark the region stored; a zero byte after the stream is never read.
  if (packed.Stream.size() == block.size()) packed.Stream.push_back(0);
  return BuildMsgFile(packed.Dict, static_cast<uint32_t>(packed.Stream.size()),
                      static_cast<uint32_t>(block.size()), packed.Stream);
}

}  // namespace msgtest
