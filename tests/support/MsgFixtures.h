#pragma once

// Message files made for tests: stored files from a list of texts, and raw headers.
#include <string>
#include <vector>

#include "msgcore/Ls11Encoder.h"
#include "msgcore/MsgBlock.h"
#include "msgcore/MsgFile.h"
#include "support/TestFiles.h"

namespace msgtest {

inline msg::Dictionary TestDict() {
  msg::Dictionary d{};
  for (size_t i = 0; i < d.size(); ++i) d[i] = static_cast<uint8_t>(i);
  return d;
}

// A stored message file holding `texts`, as the editor writes it (with the FF marker).
inline Bytes StoredFile(const std::vector<std::string>& texts) {
  Bytes block = msg::BuildMsgBlock(texts);
  const uint32_t size = msg::BlockSize(texts);
  return msg::BuildMsgFile(TestDict(), size, size, block);
}

// A file with arbitrary sizes in its header and `data` after it.
inline Bytes RawFile(uint32_t packed, uint32_t unpacked, const Bytes& data) {
  return msg::BuildMsgFile(TestDict(), packed, unpacked, data);
}

// A compressed message file holding `texts`: the block encoded as an LS11 stream.
inline Bytes CompressedFile(const std::vector<std::string>& texts) {
  Bytes block = msg::BuildMsgBlock(texts);
  block.pop_back();  // the end marker is no part of the block
  msg::Ls11Encoded packed = msg::Ls11Encode(block);
  // Equal sizes would mark the region stored; a zero byte after the stream is never read.
  if (packed.Stream.size() == block.size()) packed.Stream.push_back(0);
  return msg::BuildMsgFile(packed.Dict, static_cast<uint32_t>(packed.Stream.size()),
                           static_cast<uint32_t>(block.size()), packed.Stream);
}

}  // namespace msgtest
