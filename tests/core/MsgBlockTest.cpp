// The message block: what a parse reads from a block, what a write produces, and
// that the two agree.
#include "msgcore/format/MsgBlock.h"

#include <gtest/gtest.h>

#include "msgcore/error/MsgError.h"
#include "support/TestFiles.h"

using msg::BuildMsgBlock;
using msg::ErrorKind;
using msg::MsgError;
using msg::ParseMsgBlock;
using msgtest::Bytes;

namespace {

// A block with the given offsets and span bytes after the table.
Bytes Block(std::vector<uint32_t> offsets, const Bytes& rest, int count = -1) {
  // Offsets count from the block's first byte, so the first span starts at 2 + 4 * messages: 6 for
  // one message, 10 for two, 14 for three. The tests pass such numbers by hand, and they must
  // change if an offset is added.
  Bytes b(2 + 4 * offsets.size());
  // A count of -1 means as many as there are offsets; another count lets the block claim more
  // messages than its table holds.
  const uint16_t n = static_cast<uint16_t>(count < 0 ? offsets.size() : static_cast<size_t>(count));
  b[0] = static_cast<uint8_t>(n);
  b[1] = static_cast<uint8_t>(n >> 8);
  // Each offset is laid down lowest byte first, whatever the byte order of the machine running the
  // test.
  for (size_t i = 0; i < offsets.size(); ++i)
    for (int k = 0; k < 4; ++k) b[2 + 4 * i + k] = static_cast<uint8_t>(offsets[i] >> (8 * k));
  b.insert(b.end(), rest.begin(), rest.end());
  return b;
}

TEST(MsgBlockParse, EmptyBlockHasNoMessagesAndOneOffset) {
  auto block = ParseMsgBlock(Bytes{0, 0});
  EXPECT_EQ(block.MsgCount, 0);
  EXPECT_TRUE(block.MsgList.empty());
  // The offsets hold one entry more than the messages, the block's end, so even an empty block
  // gives one: 2, just past the count.
  EXPECT_EQ(block.MsgOffsets, (std::vector<uint32_t>{2}));
}

TEST(MsgBlockParse, SpanTextRules) {
  struct Case {
    const char* name;
    Bytes span;
    Bytes text;
  };
  // A span ending in three 05 loses those three; another span loses just its last byte. What is
  // left then ends at its first zero. So 41 05 05 gives 41 05 by losing one byte, and 41 05 05 05
  // 05 gives the same by losing three.
  const Case cases[] = {
      {"one byte is the empty text", {0x41}, {}},
      {"final byte dropped, text ends at zero", {0x41, 0x00, 0x42, 0x43}, {0x41}},
      {"terminator 05 05 05 dropped whole", {0x41, 0x42, 0x05, 0x05, 0x05}, {0x41, 0x42}},
      {"empty text as written", {0x05, 0x05, 0x05}, {}},
      {"text that ends in 05 keeps it", {0x41, 0x05, 0x05, 0x05, 0x05}, {0x41, 0x05}},
      {"two 05 are not a terminator", {0x41, 0x05, 0x05}, {0x41, 0x05}},
      {"a zero before the terminator", {0x41, 0x00, 0x05, 0x05, 0x05}, {0x41}},
  };
  for (const Case& c : cases) {
    auto block = ParseMsgBlock(Block({6}, c.span));
    ASSERT_EQ(block.MsgList.size(), 1u) << c.name;
    EXPECT_EQ(block.MsgList[0], msgtest::Str(c.text)) << c.name;
  }
}

TEST(MsgBlockParse, SpansRunFromOffsetToNextOffsetAndLastToEnd) {
  // The table ends at 14 and six bytes follow, so the block is 20 long. The spans are "ab", "c"
  // and "def", and each loses its last byte, which leaves "a", the empty text and "de".
  auto block = ParseMsgBlock(Block({14, 16, 17}, {'a', 'b', 'c', 'd', 'e', 'f'}));
  EXPECT_EQ(block.MsgCount, 3);
  EXPECT_EQ(block.MsgList, (std::vector<std::string>{"a", "", "de"}));
  EXPECT_EQ(block.MsgOffsets, (std::vector<uint32_t>{14, 16, 17, 20}));
}

TEST(MsgBlockParse, RefusesBlocksOutsideTheLimitsNamingTheMessage) {
  struct Case {
    const char* name;
    Bytes block;
    ErrorKind kind;
    int64_t number;  // the message named
  };
  // Both are one byte over the limit once their end is dropped: 65537 less the final byte, and
  // 65536 before the terminator. The limit is on the text, not on the span.
  Bytes longSpan = Block({6}, Bytes(65537, 'x'));
  Bytes longTerminated = Block({6}, Bytes(65536, 'x'));
  longTerminated.insert(longTerminated.end(), {5, 5, 5});
  // The message named is the first that cannot be read. A count of 3 needs a table up to byte 14,
  // but the block stops at 10 after two whole entries, so message 2 is named. Offsets that do not
  // rise name the message whose span would end at or before its start, here 0. An offset equal to
  // the block's size is refused too, since a span has at least one byte. With no count to read,
  // the number is also 0.
  const Case cases[] = {
      {"no count", {}, ErrorKind::BlockTooShort, 0},
      {"one byte", {1}, ErrorKind::BlockTooShort, 0},
      {"table past the block", Block({10, 11}, {}, 3), ErrorKind::OffsetTableCut, 2},
      {"offset past the block", Block({10, 40}, {'a', 'b'}), ErrorKind::OffsetPastBlock, 1},
      {"offset equal to the block size", Block({6}, {}), ErrorKind::OffsetPastBlock, 0},
      {"offsets not rising", Block({11, 10}, {'a', 'b', 'c'}), ErrorKind::OffsetsNotRising, 0},
      {"equal offsets", Block({10, 10}, {'a', 'b'}), ErrorKind::OffsetsNotRising, 0},
      {"text over 65535 bytes", longSpan, ErrorKind::SpanTooLong, 0},
      {"terminated text over 65535 bytes", longTerminated, ErrorKind::SpanTooLong, 0},
  };
  for (const Case& c : cases) {
    try {
      ParseMsgBlock(c.block);
      ADD_FAILURE() << c.name << ": accepted";
    } catch (const MsgError& e) {
      EXPECT_EQ(e.kind(), c.kind) << c.name << ": " << e.what();
      EXPECT_EQ(e.details().number, c.number) << c.name << ": " << e.what();
    }
  }
  // Named through its file, the refusal keeps the block's own as its cause.
  try {
    ParseMsgBlock(Bytes{1}, "game.msg");
    ADD_FAILURE() << "accepted";
  } catch (const MsgError& e) {
    // With a path given, the outer kind tells only that the file's block is bad, so code that
    // needs the exact reason has to look at the cause.
    EXPECT_EQ(e.kind(), ErrorKind::BlockInvalid);
    EXPECT_EQ(e.details().path, "game.msg");
    ASSERT_NE(e.cause(), nullptr);
    EXPECT_EQ(e.cause()->kind(), ErrorKind::BlockTooShort);
  }
}

TEST(MsgBlockParse, LongestTextsAreAccepted) {
  // The two longest spans allowed, 65536 and 65538 bytes long, both leave a text of 65535, the
  // counterpart of the refusals one byte further.
  Bytes plain(65536, 'x');
  Bytes terminated(65535, 'x');
  terminated.insert(terminated.end(), {5, 5, 5});
  for (const Bytes& span : {plain, terminated}) {
    auto block = ParseMsgBlock(Block({6}, span));
    EXPECT_EQ(block.MsgList[0].size(), 65535u);
  }
}

TEST(MsgBlockWrite, OneMessageLayout) {
  // Count 1, offset 6 in four bytes, the text, then the terminator 05 05 05, which is what lets
  // the parse drop the end whole.
  EXPECT_EQ(BuildMsgBlock({"AB"}),
            (Bytes{0x01, 0x00, 0x06, 0x00, 0x00, 0x00, 0x41, 0x42, 0x05, 0x05, 0x05}));
}

TEST(MsgBlockWrite, NoMessagesIsTheCountAlone) {
  EXPECT_EQ(BuildMsgBlock({}), (Bytes{0x00, 0x00}));
}

TEST(MsgBlockWrite, WrittenBlockParsesBackToTheSameTexts) {
  // Texts that end in 05 are the risky ones: "AB" with two 05 is written with five at its end, and
  // the parse must take away exactly three.
  std::vector<std::string> texts = {"", "A", "\x05", "AB\x05\x05", std::string(65535, '\xA4')};
  const Bytes block = BuildMsgBlock(texts);
  auto parsed = ParseMsgBlock(block);
  EXPECT_EQ(parsed.MsgList, texts);
  EXPECT_EQ(BuildMsgBlock(parsed.MsgList), block);
}

TEST(MsgBlockWrite, RefusesTextsTheFormatCannotHold) {
  // Each case is one over its limit: a text of 65536 bytes, and 65536 messages where the 16-bit
  // count reaches 65535.
  const std::pair<std::vector<std::string>, ErrorKind> cases[] = {
      {{"a", std::string(65536, 'x')}, ErrorKind::MessageTooLong},
      {std::vector<std::string>(65536), ErrorKind::TooManyMessages},
  };
  for (const auto& [texts, kind] : cases) {
    try {
      BuildMsgBlock(texts);
      ADD_FAILURE() << "accepted";
    } catch (const MsgError& e) {
      EXPECT_EQ(e.kind(), kind) << e.what();
    }
  }
}

}  // namespace
