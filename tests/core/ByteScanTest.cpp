// The eight-bytes-at-a-time scans find what the byte-by-byte ones find, wherever the
// byte falls in a word and whatever the bytes beside it.
#include "msgcore/text/ByteScan.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(ByteScan, FindsTheFirstByteBelowTheBound) {
  // 0x0D just below the line-break bound, 0x0E just at it, 0x80 and FF far above.
  for (const char filler : {'\x0E', 'a', '\x80', '\xFF'}) {
    for (size_t at = 0; at < 20; ++at) {
      std::string text(20, filler);
      text[at] = '\x0D';
      if (at + 1 < text.size()) text[at + 1] = '\x00';  // a second hit after the first
      for (size_t from = 0; from <= at; ++from) {
        EXPECT_EQ(msg::FindByteBelow(text, from, 0x0E), at) << at << " " << from;
      }
      EXPECT_EQ(msg::FindByteBelow(std::string(at, filler), 0, 0x0E), at);
    }
  }
  EXPECT_NE(msg::BytesEqual(msg::LoadWord("abcdefgh"), 'h'), 0u);
  EXPECT_EQ(msg::BytesEqual(msg::LoadWord("abcdefgh"), 'i'), 0u);
}

TEST(ByteScan, SharedEndsStopAtTheFirstDifference) {
  const std::string base(19, 'x');
  for (size_t at = 0; at < base.size(); ++at) {
    std::string other = base;
    other[at] = 'y';
    EXPECT_EQ(msg::SharedStart(base, other), at);
    EXPECT_EQ(msg::SharedEnd(base, other, base.size()), base.size() - 1 - at);
    // The limit bounds the end however much more is shared.
    EXPECT_EQ(msg::SharedEnd(base, base, at), at);
  }
  EXPECT_EQ(msg::SharedStart("abc", "abcdef"), 3u);
  EXPECT_EQ(msg::SharedEnd("def", "abcdef", 3), 3u);
}

}  // namespace
