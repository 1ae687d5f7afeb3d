// Display text (GBK) to and from UTF-8: what converts, what is refused and how it is
// named, and how bytes that are no GBK character are shown.
#include "msgcore/text/DisplayText.h"

#include <gtest/gtest.h>

#include <set>

#include "msgcore/error/MsgError.h"
#include "msgcore/text/Jislib.h"
#include "msgcore/text/Utf8.h"

namespace {

// Each row runs both ways, so one table pins the encoder and the decoder to the same bytes. The
// empty row checks that empty input gives empty output in both directions without an error.
TEST(DisplayText, RoundTripsThroughGbk) {
  struct Case {
    const char* name;
    std::string utf8, gbk;
  };
  const Case cases[] = {
      {"ASCII with a line break", "Ab 1\r\n", "Ab 1\r\n"},
      {"simplified characters", "发展举", "\xB7\xA2\xD5\xB9\xBE\xD9"},
      {"euro sign is the single byte 80", "€", "\x80"},
      {"full-width punctuation", "，。「」", "\xA3\xAC\xA1\xA3\xA1\xB8\xA1\xB9"},
      {"pinyin vowel", "à", "\xA8\xA4"},
      {"user-defined row AA A1 is U+E000", "\xEE\x80\x80", "\xAA\xA1"},
      {"traditional character outside GB2312", "發", "\xB0\x6C"},
      {"empty", "", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(msg::Utf8ToGbk(c.utf8), c.gbk) << c.name;
    // Starts at a count no row expects, so the check for 0 also proves that GbkToUtf8 writes the
    // count when nothing was replaced.
    size_t replaced = 99;
    EXPECT_EQ(msg::GbkToUtf8(c.gbk, &replaced), c.utf8) << c.name;
    EXPECT_EQ(replaced, 0u) << c.name;
  }
}

// Input broken as a whole is reported before a character GBK lacks, even when that character comes
// first: "😀a\xFF" is refused for the byte FF at position 3, not for the emoji at 1.
TEST(DisplayText, RefusesNamingTheFirstBadCharacterAndItsPosition) {
  using msg::ErrorKind;
  struct Case {
    const char* name;
    std::string utf8;
    ErrorKind kind;
    // Counts characters from 1, not bytes: in "发한국" the refused syllable starts at byte offset 3
    // but has position 2.
    size_t position;
    uint32_t codePoint;  // NoGbkCode: the character; NotUtf8: the first bad byte
  };
  // Rows with a zero character give std::string a length, since the constructor without one stops
  // at the zero. The emoji row passes 5: four UTF-8 bytes and the zero.
  const Case cases[] = {
      {"emoji", "ab😀c", ErrorKind::NoGbkCode, 3, 0x1F600},
      {"Hangul syllable after CJK", "发한국", ErrorKind::NoGbkCode, 2, 0xD55C},
      {"first of two", "\u0100x\u0101", ErrorKind::NoGbkCode, 1, 0x100},
      {"invalid UTF-8", "ab\xFF", ErrorKind::NotUtf8, 3, 0xFF},
      {"truncated UTF-8", "发\xE5\x8F", ErrorKind::NotUtf8, 2, 0xE5},
      {"surrogate in UTF-8", "\xED\xA0\x80", ErrorKind::NotUtf8, 1, 0xED},
      {"overlong NUL", "a\xC0\x80", ErrorKind::NotUtf8, 2, 0xC0},
      {"zero character", std::string("a\0b", 3), ErrorKind::ZeroCharacter, 2, 0},
      {"bad UTF-8 after a character GBK lacks", "😀a\xFF", ErrorKind::NotUtf8, 3, 0xFF},
      {"zero character after a character GBK lacks", std::string("😀\0", 5),
       ErrorKind::ZeroCharacter, 2, 0},
      {"left-out characters still count", "\u200B\u00AD\u0100", ErrorKind::NoGbkCode, 3, 0x100},
  };
  for (const Case& c : cases) {
    try {
      msg::Utf8ToGbk(c.utf8);
      ADD_FAILURE() << c.name << ": converted";
    } catch (const msg::MsgError& e) {
      EXPECT_EQ(e.kind(), c.kind) << c.name << ": " << e.what();
      EXPECT_EQ(e.details().position, c.position) << c.name;
      // For NotUtf8, `offset` carries the value of the bad byte and not a place in the text: the
      // cut sequence E5 8F gives 0xE5.
      const uint64_t named =
          c.kind == ErrorKind::NotUtf8 ? e.details().offset : e.details().codePoint;
      EXPECT_EQ(named, c.codePoint) << c.name;
    }
  }
}

TEST(DisplayText, DefaultIgnorableCharactersGbkLacksAreLeftOut) {
  struct Case {
    const char* name;
    std::string utf8, gbk;
  };
  const Case cases[] = {
      {"zero-width space and soft hyphen", "a\u200Bb\u00ADc", "abc"},
      {"byte-order mark and variation selector", "\uFEFF发\uFE0F", "\xB7\xA2"},
      {"a tag character outside the BMP", "x\U000E0041", "x"},
  };
  for (const Case& c : cases) EXPECT_EQ(msg::Utf8ToGbk(c.utf8), c.gbk) << c.name;
}

TEST(DisplayText, BytesThatAreNoGbkCharacterShowAsReplacement) {
  struct Case {
    const char* name;
    std::string gbk, utf8;
    size_t replaced;
  };
  // A refused pair uses up only its lead byte, and the second byte is read afresh: FE 30 gives a
  // replacement and then "0". Literals are split after some hex escapes because a following A or B
  // would be taken as another hex digit.
  const Case cases[] = {
      {"lead byte before a line feed keeps the line feed",
       "\x81\x0A"
       "A",
       "\uFFFD\nA", 1},
      {"lead byte at the end", "A\xB7", "A\uFFFD", 1},
      {"trail byte 7F",
       "\xB0\x7F"
       "B",
       "\uFFFD\x7F"
       "B",
       1},
      {"two bad and a good", "\x81\x0A\xB7\xA2\xFE\x30", "\uFFFD\n发\uFFFD0", 2},
  };
  for (const Case& c : cases) {
    size_t replaced = 0;
    EXPECT_EQ(msg::GbkToUtf8(c.gbk, &replaced), c.utf8) << c.name;
    EXPECT_EQ(replaced, c.replaced) << c.name;
  }
}

TEST(DisplayText, EveryDisplayCodeOfTheTableIsOneGbkCharacter) {
  msg::TJisTable table;
  // The set drops repeated codes, so each is converted once.
  std::set<uint16_t> codes(msg::DisplayCodes, msg::DisplayCodes + msg::CodeRowCount);
  codes.erase(msg::FillerCode);
  for (uint16_t code : codes) {
    // The low byte of a code comes first in the text: 0xA2B7 becomes B7 A2, which is 发. A code
    // with a zero high byte is a single byte.
    std::string bytes(1, static_cast<char>(code & 0xFF));
    if ((code >> 8) != 0) bytes += static_cast<char>(code >> 8);
    size_t replaced = 0;
    const std::string utf8 = msg::GbkToUtf8(bytes, &replaced);
    ASSERT_EQ(replaced, 0u) << std::hex << code;
    ASSERT_EQ(msg::Utf8ToGbk(utf8), bytes) << std::hex << code;
  }
}

}  // namespace

namespace {

// The pair table read by ShownMessage agrees with converting each two-byte code alone,
// over every code it covers: the same character, or none where a byte is replaced or
// the character is a control character.
TEST(DisplayText, PairTableAgreesWithConvertingEachCodeAlone) {
  size_t known = 0;
  for (unsigned first = 0x80; first <= 0xFF; ++first) {
    for (unsigned second = 1; second <= 0xFF; ++second) {
      const auto code = static_cast<uint16_t>(first | (second << 8));
      const char32_t shown = msg::ShownCharacterOfPair(code);
      // Unknown codes are passed over uncounted, so the floor on `known` at the end keeps a table
      // that knows few codes from passing.
      if (shown == msg::kShownUnknown) continue;
      ++known;
      const char bytes[] = {static_cast<char>(first), static_cast<char>(second)};
      size_t replaced = 0;
      const std::string alone = msg::GbkToUtf8(std::string_view(bytes, 2), &replaced);
      size_t i = 0;
      const int32_t c = alone.empty() ? -1 : msg::NextCodePoint(alone, i);
      // Excludes control characters below 0x20 and from 0x7F to 0x9F; the -1 of an empty
      // conversion fails the first bound too.
      const bool readable = replaced == 0 && c >= 0x20 && !(c >= 0x7F && c < 0xA0);
      // `i` stands after the first character, so reaching the end means the pair gave exactly one.
      // Bytes 80 41 convert to "€A" with nothing replaced, yet are no single character.
      if (readable && i == alone.size()) {
        EXPECT_EQ(shown, static_cast<char32_t>(c)) << std::hex << code;
      } else {
        EXPECT_EQ(shown, msg::kShownNothing) << std::hex << code;
      }
    }
  }
  // 126 lead bytes, 81 to FE, times 190 second bytes, 40 to FE without 7F: 23,940 codes.
  EXPECT_GE(known, 126u * 190u);  // GBK's two-byte range, less nothing
}

}  // namespace
