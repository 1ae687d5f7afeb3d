#pragma once

// Message files made for tests: stored files from a list of texts, and raw headers.
#include <string>
#include <vector>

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

}  // namespace msgtest
