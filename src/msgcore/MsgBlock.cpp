/*
 * Turns a message block into a list of texts and back: a 2-byte count, a table of 4-byte offsets
 * counted from the block's start, then the texts. Parsing checks the whole table before it cuts
 * any text, so the cutting itself needs no bounds checks. Building first asks BlockSize, which
 * enforces the limits and gives the exact length, and then fills the buffer in one pass.
 */
#include "msgcore/MsgBlock.h"

#include <algorithm>
#include <cstring>

#include "msgcore/ByteOrder.h"
#include "msgcore/MsgError.h"

namespace msg {
namespace {

[[noreturn]] void BadMessage(size_t n, const std::string& what) {
  throw MsgError("第 " + std::to_string(n) + " 条消息：" + what);
}

// The span's length less its terminator (05 05 05) or, failing that, its final byte.
size_t SpanTextLimit(std::span<const uint8_t> span) {
  const size_t length = span.size();
  if (length >= 3 && span[length - 1] == kTerminatorByte && span[length - 2] == kTerminatorByte &&
      span[length - 3] == kTerminatorByte) {
    return length - 3;
  }
  return length > 0 ? length - 1 : 0;
}

}  // namespace

// The text ends at the first zero byte before the limit, or at the limit itself. The bytes 41 42
// 00 43 05 05 05 have limit 4 and give "AB"; 41 42 43, without a terminator, loses its final byte
// and gives "AB" too.
std::string SpanText(std::span<const uint8_t> span) {
  size_t length = SpanTextLimit(span);
  const uint8_t* begin = span.data();
  const uint8_t* zero = static_cast<const uint8_t*>(std::memchr(begin, 0, length));
  if (zero != nullptr) length = static_cast<size_t>(zero - begin);
  return std::string(reinterpret_cast<const char*>(begin), length);
}

MsgBlock ParseMsgBlock(std::span<const uint8_t> Data) {
  const size_t size = Data.size();
  if (size < 2) {
    throw MsgError("消息块只有 " + std::to_string(size) + " 字节，放不下 2 字节的消息数");
  }
  MsgBlock block;
  block.MsgCount = ReadLe16(Data.data());
  const size_t count = block.MsgCount;
  const size_t tableEnd = 2 + 4 * count;
  if (tableEnd > size) {
    // Names the first message whose table entry is not whole: with 12 bytes and a count of 5 the
    // table needs 22, entries 0 and 1 fit, and message 2 is reported.
    BadMessage((size - 2) / 4, "偏移表需要 " + std::to_string(tableEnd) + " 字节，消息块只有 " +
                                   std::to_string(size) + " 字节");
  }
  // The extra last entry holds the block's size, so that message n always spans entries n to n +
  // 1, the last message included. As that entry can't exceed the size, the check of `end` below
  // fails only for a real message n + 1.
  block.MsgOffsets.resize(count + 1);
  for (size_t n = 0; n < count; ++n) block.MsgOffsets[n] = ReadLe32(Data.data() + 2 + 4 * n);
  block.MsgOffsets[count] = static_cast<uint32_t>(size);

  for (size_t n = 0; n < count; ++n) {
    const uint64_t start = block.MsgOffsets[n];
    const uint64_t end = block.MsgOffsets[n + 1];
    if (start >= size) {
      BadMessage(n, "偏移 " + std::to_string(start) + " 超出了消息块（" + std::to_string(size) +
                        " 字节）");
    }
    if (end > size) {  // the next message's offset lies past the block
      BadMessage(n + 1, "偏移 " + std::to_string(end) + " 超出了消息块（" + std::to_string(size) +
                            " 字节）");
    }
    // Offsets must strictly rise, so two equal ones are refused: even an empty text takes up at
    // least one byte. This also keeps the subtraction below from wrapping.
    if (end <= start) {
      BadMessage(n, "偏移 " + std::to_string(start) + " 不小于下一条的偏移 " + std::to_string(end));
    }
    // The writer's three-byte terminator may take a span of a 65,535-byte text
    // past 65,536 bytes; what must fit the working buffer is the text before it.
    if (end - start > kMaxSpan + 2 ||
        SpanTextLimit(Data.subspan(start, end - start)) > kMaxTextLength) {
      BadMessage(n, "长度 " + std::to_string(end - start) + " 字节，其中的文字超过了 " +
                        std::to_string(kMaxTextLength) + " 字节");
    }
  }

  block.MsgList.reserve(count);
  for (size_t n = 0; n < count; ++n) {
    const size_t start = block.MsgOffsets[n];
    block.MsgList.push_back(SpanText(Data.subspan(start, block.MsgOffsets[n + 1] - start)));
  }
  return block;
}

MsgBlock ParseMsgBlock(std::span<const uint8_t> Data, const std::string& path) {
  try {
    return ParseMsgBlock(Data);
  } catch (const MsgError& e) {
    throw MsgError("文件 " + path + " 的消息块无效：" + e.what());
  }
}

// The size leaves out the end marker that BuildMsgBlock appends. Texts of 2 and 0 bytes give 2 + 8
// + 5 + 3 = 18.
uint32_t BlockSize(const std::vector<std::string>& MsgList) {
  if (MsgList.size() > kMaxMessages) {
    throw MsgError("消息太多：" + std::to_string(MsgList.size()) + " 条，最多 " +
                   std::to_string(kMaxMessages) + " 条");
  }
  // Summed in 64 bits, so that a total past 4 GB is seen before it is narrowed.
  uint64_t size = 2 + 4 * uint64_t{MsgList.size()};
  for (size_t n = 0; n < MsgList.size(); ++n) {
    if (MsgList[n].size() > kMaxTextLength) {
      BadMessage(n, "长度 " + std::to_string(MsgList[n].size()) + " 字节，超过了 " +
                        std::to_string(kMaxTextLength) + " 字节");
    }
    size += MsgList[n].size() + 3;
  }
  if (size > UINT32_MAX) throw MsgError("消息块超过 4 GB，无法写入");
  return static_cast<uint32_t>(size);
}

std::vector<uint8_t> BuildMsgBlock(const std::vector<std::string>& MsgList) {
  const uint32_t size = BlockSize(MsgList);
  // One byte more than the size, for the end marker.
  std::vector<uint8_t> block(size_t{size} + 1);
  uint8_t* out = block.data();
  WriteLe16(out, static_cast<uint16_t>(MsgList.size()));
  uint32_t offset = static_cast<uint32_t>(2 + 4 * MsgList.size());
  uint8_t* text = out + offset;
  // `offset` and `text` must advance by the same amount, the text and its three terminator bytes.
  // For texts of 2 and 0 bytes the table holds 10 and 15.
  for (size_t n = 0; n < MsgList.size(); ++n) {
    WriteLe32(out + 2 + 4 * n, offset);
    const std::string& t = MsgList[n];
    std::memcpy(text, t.data(), t.size());
    text += t.size();
    *text++ = kTerminatorByte;
    *text++ = kTerminatorByte;
    *text++ = kTerminatorByte;
    offset += static_cast<uint32_t>(t.size() + 3);
  }
  *text = kEndMarker;
  return block;
}

}  // namespace msg
