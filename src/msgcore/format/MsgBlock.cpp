#include "msgcore/format/MsgBlock.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "msgcore/error/MsgError.h"
#include "msgcore/format/ByteOrder.h"

namespace msg {
namespace {

[[noreturn]] void BadMessage(ErrorKind kind, size_t n, ErrorDetails details) {
  throw MsgError(kind, details.Number(static_cast<int64_t>(n)));
}

// The size of the block holding `MsgList`, refusing texts the format cannot hold.
uint32_t BlockSize(const std::vector<std::string>& MsgList) {
  if (MsgList.size() > kMaxMessages) {
    throw MsgError(ErrorKind::TooManyMessages, ErrorDetails().Have(MsgList.size()));
  }
  uint64_t size = 2 + 4 * uint64_t{MsgList.size()};
  for (size_t n = 0; n < MsgList.size(); ++n) {
    if (MsgList[n].size() > kMaxTextLength) {
      BadMessage(ErrorKind::MessageTooLong, n, ErrorDetails().Have(MsgList[n].size()));
    }
    size += MsgList[n].size() + 3;
  }
  if (size > UINT32_MAX) throw MsgError(ErrorKind::BlockTooLarge);
  return static_cast<uint32_t>(size);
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

std::string_view SpanTextView(std::span<const uint8_t> span) {
  size_t length = SpanTextLimit(span);
  const uint8_t* begin = span.data();
  const uint8_t* zero = static_cast<const uint8_t*>(std::memchr(begin, 0, length));
  if (zero != nullptr) length = static_cast<size_t>(zero - begin);
  return std::string_view(reinterpret_cast<const char*>(begin), length);
}

std::string SpanText(std::span<const uint8_t> span) { return std::string(SpanTextView(span)); }

bool IsWrittenSpan(std::span<const uint8_t> span, std::string_view text) {
  return text.size() + 3 == span.size() && SpanTextLimit(span) == text.size();
}

namespace {

// CheckMsgBlock's walk over a block of `size` bytes, of which `head` holds at least the
// count and the offset table (all of it where the block is shorter): each message's
// offsets, then `span(n, start, end)` on its span, before the next message's.
template <typename SpanCheck>
uint16_t CheckTable(std::span<const uint8_t> head, uint64_t size, SpanCheck span) {
  if (size < 2) {
    throw MsgError(ErrorKind::BlockTooShort, ErrorDetails().Have(size));
  }
  const uint16_t count = ReadLe16(head.data());
  const size_t tableEnd = 2 + 4 * size_t{count};
  if (tableEnd > size) {
    BadMessage(ErrorKind::OffsetTableCut, static_cast<size_t>((size - 2) / 4),
               ErrorDetails().Need(tableEnd).Have(size));
  }
  // Message n's offset; the block's size stands for message `count`.
  const auto offset = [&](size_t n) -> uint64_t {
    return n == count ? size : ReadLe32(head.data() + 2 + 4 * n);
  };
  uint64_t end = count != 0 ? offset(0) : 0;
  for (size_t n = 0; n < count; ++n) {
    const uint64_t start = end;
    end = offset(n + 1);
    if (start >= size) {
      BadMessage(ErrorKind::OffsetPastBlock, n, ErrorDetails().Offset(start).Have(size));
    }
    if (end > size) {  // the next message's offset lies past the block
      BadMessage(ErrorKind::OffsetPastBlock, n + 1, ErrorDetails().Offset(end).Have(size));
    }
    if (end <= start) {
      BadMessage(ErrorKind::OffsetsNotRising, n, ErrorDetails().Offset(start).Need(end));
    }
    span(n, static_cast<size_t>(start), static_cast<size_t>(end));
  }
  return count;
}

}  // namespace

uint16_t CheckMsgBlock(std::span<const uint8_t> Data) {
  return CheckTable(Data, Data.size(), [&](size_t n, size_t start, size_t end) {
    // The writer's three-byte terminator may take a span of a 65,535-byte text
    // past 65,536 bytes; what must fit the working buffer is the text before it.
    if (end - start > kMaxSpan + 2 ||
        SpanTextLimit(Data.subspan(start, end - start)) > kMaxTextLength) {
      BadMessage(ErrorKind::SpanTooLong, n, ErrorDetails().Have(end - start));
    }
  });
}

MsgBlockView ParseMsgBlockView(std::span<const uint8_t> Data) {
  MsgBlockView block;
  block.MsgCount = CheckMsgBlock(Data);
  const size_t count = block.MsgCount;
  block.MsgOffsets.resize(count + 1);
  for (size_t n = 0; n < count; ++n) block.MsgOffsets[n] = ReadLe32(Data.data() + 2 + 4 * n);
  block.MsgOffsets[count] = static_cast<uint32_t>(Data.size());
  block.MsgList.resize(count);
  for (size_t n = 0; n < count; ++n) {
    const size_t start = block.MsgOffsets[n];
    block.MsgList[n] = SpanTextView(Data.subspan(start, block.MsgOffsets[n + 1] - start));
  }
  return block;
}

namespace {

// `parse` of the block of the file `path`: a refusal is BlockInvalid naming the file,
// with the block's own refusal as its cause.
template <typename Parse>
auto OfFile(const std::string& path, Parse parse) {
  try {
    return parse();
  } catch (const MsgError& e) {
    throw MsgError(ErrorKind::BlockInvalid, ErrorDetails().Path(path), e);
  }
}

}  // namespace

uint16_t CheckMsgBlock(std::span<const uint8_t> Data, const std::string& path) {
  return OfFile(path, [&] { return CheckMsgBlock(Data); });
}

uint16_t CheckMsgTable(std::span<const uint8_t> head, uint64_t size, const std::string& path) {
  return OfFile(path, [&] { return CheckTable(head, size, [](size_t, size_t, size_t) {}); });
}

MsgBlockView ParseMsgBlockView(std::span<const uint8_t> Data, const std::string& path) {
  return OfFile(path, [&] { return ParseMsgBlockView(Data); });
}

namespace {

MsgBlock OwnTexts(MsgBlockView view) {
  MsgBlock block;
  block.MsgCount = view.MsgCount;
  block.MsgOffsets = std::move(view.MsgOffsets);
  block.MsgList.assign(view.MsgList.begin(), view.MsgList.end());
  return block;
}

}  // namespace

MsgBlock ParseMsgBlock(std::span<const uint8_t> Data) { return OwnTexts(ParseMsgBlockView(Data)); }

MsgBlock ParseMsgBlock(std::span<const uint8_t> Data, const std::string& path) {
  return OwnTexts(ParseMsgBlockView(Data, path));
}

namespace {

// Writes the block of `MsgList`, of `size` bytes as BlockSize gives it, at `out`.
void WriteBlock(const std::vector<std::string>& MsgList, uint8_t* out) {
  WriteLe16(out, static_cast<uint16_t>(MsgList.size()));
  uint32_t offset = static_cast<uint32_t>(2 + 4 * MsgList.size());
  uint8_t* text = out + offset;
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
}

}  // namespace

std::vector<uint8_t> BuildMsgBlock(const std::vector<std::string>& MsgList) {
  std::vector<uint8_t> block(BlockSize(MsgList));
  WriteBlock(MsgList, block.data());
  return block;
}

void BuildMsgBlock(const std::vector<std::string>& MsgList, ByteBuffer& block) {
  const uint32_t size = BlockSize(MsgList);
  block.clear();
  ReserveLarge(block, size);
  block.resize(size);
  WriteBlock(MsgList, block.data());
}

void CheckBlockSpan(size_t n, size_t textBytes, uint64_t offset) {
  if (textBytes > kMaxTextLength)
    BadMessage(ErrorKind::MessageTooLong, n, ErrorDetails().Have(textBytes));
  if (offset > UINT32_MAX) throw MsgError(ErrorKind::BlockTooLarge);
}

MsgBlockPieces PieceMsgBlock(size_t count,
                             const std::function<std::span<const uint8_t>(size_t)>& spanOf) {
  if (count > kMaxMessages) throw MsgError(ErrorKind::TooManyMessages, ErrorDetails().Have(count));
  MsgBlockPieces block;
  block.table.resize(2 + 4 * count);
  WriteLe16(block.table.data(), static_cast<uint16_t>(count));
  block.pieces.push_back(block.table);
  uint64_t offset = block.table.size();
  for (size_t n = 0; n < count; ++n) {
    const std::span<const uint8_t> span = spanOf(n);
    CheckBlockSpan(n, span.size() - 3, offset);
    WriteLe32(block.table.data() + 2 + 4 * n, static_cast<uint32_t>(offset));
    offset += span.size();
    std::span<const uint8_t>& last = block.pieces.back();
    if (last.data() + last.size() == span.data()) {
      last = std::span<const uint8_t>(last.data(), last.size() + span.size());
    } else {
      block.pieces.push_back(span);
    }
  }
  if (offset > UINT32_MAX) throw MsgError(ErrorKind::BlockTooLarge);
  block.size = static_cast<uint32_t>(offset);
  return block;
}

}  // namespace msg
