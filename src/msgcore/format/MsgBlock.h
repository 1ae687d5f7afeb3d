#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "msgcore/platform/LargeBuffer.h"

// The message block, the unpacked content of a data region:
//
//   0            message count, 16-bit little-endian
//   2            offset table: one 32-bit little-endian block offset per message
//   2 + 4*count  the spans, each message's text followed by 05 05 05
//
// A span runs from its offset to the next one (the last to the end of the block).
// The writer puts one byte FF after the block, outside both size fields.
namespace msg {

inline constexpr size_t kMaxMessages = 65535;
inline constexpr size_t kMaxSpan = 65536;  // the working buffer; a text holds one byte less
inline constexpr size_t kMaxTextLength = kMaxSpan - 1;
inline constexpr uint8_t kTerminatorByte = 0x05;
inline constexpr uint8_t kEndMarker = 0xFF;

struct MsgBlock {
  uint16_t MsgCount = 0;
  std::vector<uint32_t> MsgOffsets;  // the table as read, then the block size
  std::vector<std::string> MsgList;  // game texts, no zero byte in any
};

// Splits a stored block into its texts. A span that ends in 05 05 05 loses those
// three bytes, any other span its final byte; the text then ends at its first zero
// byte. So a written block reads back with exactly the texts that were written.
//
// A block outside the limits is refused whole, naming the first bad message: fewer
// than 2 bytes (BlockTooShort), an offset table past the block (OffsetTableCut),
// offsets that do not stay inside it (OffsetPastBlock) or do not rise strictly
// (OffsetsNotRising), a text over 65,535 bytes before its terminator (SpanTooLong).
MsgBlock ParseMsgBlock(std::span<const uint8_t> Data);
// The same for the block of the file `path`: a refusal is BlockInvalid naming the
// file, with the block's own refusal as its cause.
MsgBlock ParseMsgBlock(std::span<const uint8_t> Data, const std::string& path);

// Checks a block as ParseMsgBlock does, refusing what it refuses, without making a
// list; returns the message count.
uint16_t CheckMsgBlock(std::span<const uint8_t> Data);
uint16_t CheckMsgBlock(std::span<const uint8_t> Data, const std::string& path);
// The count and offsets of a block of `size` bytes, checked as CheckMsgBlock checks
// them, from `head`, its first bytes: the count and the whole offset table, or the
// whole block where it is shorter. The texts are neither read nor checked. Refusals
// as CheckMsgBlock's for `path`.
uint16_t CheckMsgTable(std::span<const uint8_t> head, uint64_t size, const std::string& path);

// The same texts as views into `Data`, which must outlive them: one allocation for the
// whole list, none per message. Refuses what ParseMsgBlock refuses.
struct MsgBlockView {
  uint16_t MsgCount = 0;
  std::vector<uint32_t> MsgOffsets;
  std::vector<std::string_view> MsgList;
};
MsgBlockView ParseMsgBlockView(std::span<const uint8_t> Data);
MsgBlockView ParseMsgBlockView(std::span<const uint8_t> Data, const std::string& path);

// The text of one span, as the parser reads it.
std::string SpanText(std::span<const uint8_t> span);
std::string_view SpanTextView(std::span<const uint8_t> span);
// True when `span` is just what the writer makes of `text`, its SpanTextView: the text,
// then 05 05 05.
bool IsWrittenSpan(std::span<const uint8_t> span, std::string_view text);

// The block as the size fields count it: count, offsets, each text with 05 05 05.
// The FF end marker is no part of it; WriteStoredBlock puts it after the block.
// Throws TooManyMessages, MessageTooLong or BlockTooLarge when the texts do not fit
// the format.
std::vector<uint8_t> BuildMsgBlock(const std::vector<std::string>& MsgList);
// The same into `block`, whose bytes are written once and never cleared first.
void BuildMsgBlock(const std::vector<std::string>& MsgList, ByteBuffer& block);

// The same block as pieces to write one after the other, for texts that already lie
// in other buffers: the block is never put together in memory. Message n's span, its
// text followed by 05 05 05, is `spanOf(n)`; spans that follow each other in memory
// make one piece. The first piece is `table` (the count and the offset table). Throws
// as BuildMsgBlock does.
struct MsgBlockPieces {
  std::vector<uint8_t> table;
  std::vector<std::span<const uint8_t>> pieces;
  uint32_t size = 0;
};
MsgBlockPieces PieceMsgBlock(size_t count,
                             const std::function<std::span<const uint8_t>(size_t)>& spanOf);

// The writer's limits for the span of message `n`, a text of `textBytes` bytes and its
// 05 05 05, placed at `offset` of the block: MessageTooLong, BlockTooLarge.
void CheckBlockSpan(size_t n, size_t textBytes, uint64_t offset);

}  // namespace msg
