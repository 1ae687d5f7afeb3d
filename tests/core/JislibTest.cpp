// The code table as compiled in, its loading, the lookups (index and scan agree) and
// the in-place conversions between game text and display text.
#include "msgcore/text/Jislib.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <set>
#include <vector>

#include "msgcore/error/MsgError.h"
#include "support/CodeTableScan.h"
#include "support/TestFiles.h"

using msg::CodeRowCount;
using msg::DisplayCodes;
using msg::FillerCode;
using msg::GameCodes;
using msg::JisCodes;
using msgtest::Bytes;

namespace {

class Jislib : public ::testing::Test {
 protected:
  void SetUp() override { msg::TJisTable table; }
};

// A code as the table stores it, from its bytes in text order.
constexpr uint16_t Code(uint8_t first, uint8_t second) {
  return static_cast<uint16_t>(first | (second << 8));
}

// Runs an in-place conversion on a heap buffer of exactly the text and its zero, so
// that a read or write past the zero is caught by the address sanitizer, and returns
// the bytes up to the zero.
Bytes ConvertInPlace(char* (*convert)(char*), const Bytes& text) {
  auto buffer = std::make_unique<char[]>(text.size() + 1);
  std::copy(text.begin(), text.end(), buffer.get());
  buffer[text.size()] = 0;
  char* result = convert(buffer.get());
  EXPECT_EQ(result, buffer.get());
  const size_t length = std::strlen(result);
  return Bytes(result, result + length);
}

TEST_F(Jislib, EmbeddedTableHasTheResourceLayout) {
  const auto table = msg::EmbeddedCodeTable();
  ASSERT_EQ(table.size(), 121756u);
  EXPECT_EQ(table[0] | table[1] << 8 | table[2] << 16 | table[3] << 24, 20292);
  EXPECT_TRUE(msg::TablesLoaded);
}

TEST_F(Jislib, ExampleRowsComeOutExactly) {
  struct Row {
    size_t row;
    uint16_t display, game, jis;
  };
  const Row rows[] = {
      {21, Code(0xA8, 0xA4), Code(0x41, 0x00), Code(0x41, 0x00)},     // À
      {1000, Code(0xBE, 0xD9), Code(0xC1, 0x7C), Code(0x9D, 0xA8)},   // 举
      {1028, FillerCode, FillerCode, Code(0x9B, 0xA4)},               // 乢
      {2088, Code(0xB7, 0xA2), Code(0xB5, 0x6F), Code(0xE1, 0xA2)},   // 发
      {8001, FillerCode, Code(0xDA, 0x61), FillerCode},               // 焲
      {16456, Code(0xB7, 0xA2), Code(0xBE, 0x76), Code(0xE9, 0x9B)},  // 髮
  };
  for (const Row& r : rows) {
    EXPECT_EQ(DisplayCodes[r.row], r.display) << "row " << r.row;
    EXPECT_EQ(GameCodes[r.row], r.game) << "row " << r.row;
    EXPECT_EQ(JisCodes[r.row], r.jis) << "row " << r.row;
  }
}

TEST_F(Jislib, EveryRowHasACodeAndNoEntryIsZeroOrStartsWithZero) {
  for (size_t row = 0; row < CodeRowCount; ++row) {
    for (const uint16_t* column : {DisplayCodes, GameCodes, JisCodes}) {
      // A first byte of 0 would end the text when written.
      ASSERT_NE(column[row] & 0xFF, 0) << "row " << row;
    }
    ASSERT_FALSE(DisplayCodes[row] == FillerCode && GameCodes[row] == FillerCode &&
                 JisCodes[row] == FillerCode)
        << "row " << row;
  }
}

TEST_F(Jislib, PrivateUseBlockTakesRows17350To19779) {
  // U+E000, the first private-use character: code page 936's user row AA A1 and
  // code page 932's user area F0 40, neither of which the row before holds.
  EXPECT_EQ(DisplayCodes[17350], Code(0xAA, 0xA1));
  EXPECT_EQ(JisCodes[17350], Code(0xF0, 0x40));
  EXPECT_NE(JisCodes[17349], Code(0xF0, 0x40));
  // U+E000 to U+E757 run on through the 932 user area, 188 codes per lead byte.
  for (size_t k = 0; k < 1880; ++k) {
    const auto lead = static_cast<uint8_t>(0xF0 + k / 188);
    const size_t t = k % 188;
    const auto trail = static_cast<uint8_t>(t < 63 ? 0x40 + t : 0x80 + (t - 63));
    ASSERT_EQ(JisCodes[17350 + k], Code(lead, trail)) << "row " << 17350 + k;
  }
  // U+F8F8, the last: code page 950's single byte FF.
  EXPECT_EQ(GameCodes[19779], Code(0xFF, 0x00));
  EXPECT_EQ(DisplayCodes[19779], FillerCode);
  EXPECT_EQ(JisCodes[19779], FillerCode);
}

TEST_F(Jislib, FirstUsableRowOfDisplayB7A2Is2088) {
  const uint16_t fa = Code(0xB7, 0xA2);
  size_t first = CodeRowCount;
  std::vector<size_t> all;
  for (size_t row = 0; row < CodeRowCount; ++row) {
    if (DisplayCodes[row] != fa) continue;
    all.push_back(row);
    if (first == CodeRowCount && GameCodes[row] != FillerCode) first = row;
  }
  EXPECT_EQ(first, 2088u);
  EXPECT_GT(all.size(), 2u);  // 发, 發, 髮 and the Japanese forms
  EXPECT_EQ(msg::LookupGameCode(fa), Code(0xB5, 0x6F));
}

TEST_F(Jislib, LookupsFollowTheFirstUsableRow) {
  struct Case {
    const char* name;
    uint16_t (*lookup)(uint16_t);
    uint16_t code, expected;
  };
  const Case cases[] = {
      {"game 舉 to 举", msg::LookupDisplayCode, Code(0xC1, 0x7C), Code(0xBE, 0xD9)},
      {"display 举 to 舉", msg::LookupGameCode, Code(0xBE, 0xD9), Code(0xC1, 0x7C)},
      {"game 焲: only a filler row", msg::LookupDisplayCode, Code(0xDA, 0x61), FillerCode},
      {"game code no row holds", msg::LookupDisplayCode, Code(0xA4, 0x0A), 0},
      {"display code no row holds", msg::LookupGameCode, Code(0x81, 0x40), 0},
  };
  for (const Case& c : cases) EXPECT_EQ(c.lookup(c.code), c.expected) << c.name;
}

TEST_F(Jislib, PinyinVowelsHaveSingleByteGameCodes) {
  // á è é ê ì í ò ó ù ú ü fall back to their own letters; à is taken by À, the
  // example row 21, whose entries are fixed (display à, game A).
  const uint8_t seconds[] = {0xA4, 0xA2, 0xA8, 0xA6, 0xBA, 0xAC,
                             0xAA, 0xB0, 0xAE, 0xB4, 0xB2, 0xB9};
  const char letters[] = "Aaeeeiioouuu";
  for (size_t k = 0; k < sizeof seconds; ++k) {
    EXPECT_EQ(msg::LookupGameCode(Code(0xA8, seconds[k])), static_cast<uint16_t>(letters[k]))
        << "A8 " << std::hex << int{seconds[k]};
  }
}

TEST_F(Jislib, IndexAgreesWithTheScanForEveryCode) {
  for (uint32_t code = 0; code < 65536; ++code) {
    const auto c = static_cast<uint16_t>(code);
    ASSERT_EQ(msg::LookupDisplayCode(c), msgtest::ScanDisplayCode(c)) << std::hex << code;
    ASSERT_EQ(msg::LookupGameCode(c), msgtest::ScanGameCode(c)) << std::hex << code;
  }
}

TEST_F(Jislib, ConversionEdgeCases) {
  struct Case {
    const char* name;
    char* (*convert)(char*);
    Bytes in, out;
  };
  const Case cases[] = {
      {"empty", msg::GameToDisplay, {}, {}},
      {"no byte of 0x80 or more",
       msg::GameToDisplay,
       {0x41, 0x0D, 0x0A, 0x42},
       {0x41, 0x0D, 0x0A, 0x42}},
      {"舉 to 举", msg::GameToDisplay, {0xC1, 0x7C}, {0xBE, 0xD9}},
      {"举 to 舉", msg::DisplayToGame, {0xBE, 0xD9}, {0xC1, 0x7C}},
      {"髮 to 发", msg::GameToDisplay, {0xBE, 0x76}, {0xB7, 0xA2}},
      {"发 to 發, not 髮", msg::DisplayToGame, {0xB7, 0xA2}, {0xB5, 0x6F}},
      {"焲 to question marks", msg::GameToDisplay, {0xDA, 0x61}, {0x3F, 0x3F}},
      {"question marks stay", msg::DisplayToGame, {0x3F, 0x3F}, {0x3F, 0x3F}},
      {"lead byte takes a line feed", msg::GameToDisplay, {0xA4, 0x0A, 0x41}, {0xA4, 0x0A, 0x41}},
      {"lead byte before the zero stays", msg::GameToDisplay, {0x41, 0x80}, {0x41, 0x80}},
      {"lead byte before the zero, display",
       msg::DisplayToGame,
       {0xBE, 0xD9, 0xBE},
       {0xC1, 0x7C, 0xBE}},
      {"mixed text",
       msg::GameToDisplay,
       {0x41, 0xC1, 0x7C, 0x0A, 0xBE, 0x76, 0x42},
       {0x41, 0xBE, 0xD9, 0x0A, 0xB7, 0xA2, 0x42}},
      {"one-byte counterpart moves the rest up",
       msg::DisplayToGame,
       {0xA8, 0xA4, 0xBE, 0xD9, 0x42},
       {0x41, 0xC1, 0x7C, 0x42}},
      {"one-byte counterpart in the other direction: €",
       msg::GameToDisplay,
       {0xA3, 0xE1, 0x31, 0xA4, 0x40},
       {0x80, 0x31, 0xD2, 0xBB}},
      {"one-byte counterparts in a row and last",
       msg::DisplayToGame,
       {0xA8, 0xA6, 0xA8, 0xB9, 0x0A, 0xA8, 0xAC},
       {0x65, 0x75, 0x0A, 0x69}},
      {"moved-up lead byte before the zero stays",
       msg::DisplayToGame,
       {0xA8, 0xA4, 0xBE},
       {0x41, 0xBE}},
      // GBK has no lead byte 80 or FF: each is one display character, and never the
      // first of two. In place the text cannot grow to hold the game's € (A3 E1).
      {"display € is one character; in place it becomes ?",
       msg::DisplayToGame,
       {0x80, 0x41, 0xBE, 0xD9},
       {0x3F, 0x41, 0xC1, 0x7C}},
      {"display FF is one character with no game code",
       msg::DisplayToGame,
       {0xFF, 0xBE, 0xD9},
       {0x3F, 0xC1, 0x7C}},
      {"after a shortening the € still becomes ?",
       msg::DisplayToGame,
       {0xA8, 0xA4, 0x80, 0x80},
       {0x41, 0x3F, 0x3F}},
  };
  for (const Case& c : cases) EXPECT_EQ(ConvertInPlace(c.convert, c.in), c.out) << c.name;
}

TEST_F(Jislib, NothingPastTheTerminatingZeroIsTouched) {
  // 41 80 00 AA: the byte after the zero keeps its value.
  char text[] = {0x41, static_cast<char>(0x80), 0x00, static_cast<char>(0xAA)};
  msg::GameToDisplay(text);
  EXPECT_EQ(text[1], static_cast<char>(0x80));
  EXPECT_EQ(text[2], 0);
  EXPECT_EQ(text[3], static_cast<char>(0xAA));

  // A shortened text: a new zero after the moved-up bytes, the old tail untouched.
  char shorter[] = {static_cast<char>(0xA8), static_cast<char>(0xA4), 0x42, 0x00, 0x43};
  msg::DisplayToGame(shorter);
  EXPECT_EQ(std::string(shorter, 3), std::string("AB\0", 3));
  EXPECT_EQ(shorter[4], 0x43);
}

TEST_F(Jislib, StringOverloadsEndAtTheFirstZero) {
  const std::string game("\xC1\x7C\x41\0\xC1\x7C", 6);
  EXPECT_EQ(msg::GameToDisplay(game), "\xBE\xD9\x41");
  EXPECT_EQ(msg::DisplayToGame(std::string_view("\xA8\xA4\xBE\xD9")), "\x41\xC1\x7C");
}

// The string forms may grow: a display € becomes the game's € whole, and never the
// lone byte 80 that would take the next byte as its second.
TEST_F(Jislib, StringOverloadsWriteTheGamesEuroSign) {
  struct Case {
    const char* name;
    std::string display, game;
  };
  const Case cases[] = {
      {"€A", "\x80\x41", "\xA3\xE1\x41"},
      {"€ last", "\xBE\xD9\x80", "\xC1\x7C\xA3\xE1"},
      {"€€ after a one-byte counterpart", "\xA8\xA4\x80\x80", "\x41\xA3\xE1\xA3\xE1"},
      {"FF has no game code: two question marks", "\xFF\x41", "\x3F\x3F\x41"},
  };
  for (const Case& c : cases) EXPECT_EQ(msg::DisplayToGame(c.display), c.game) << c.name;
  EXPECT_EQ(msg::GameToDisplay(std::string_view("\xA3\xE1\x41")), "\x80\x41");
}

// A text converted in two parts, split at every byte, comes out as the whole text
// does: a lead byte that ends the first part waits for its second byte.
TEST_F(Jislib, PartsConvertAsTheWholeText) {
  using Part = size_t (*)(std::string_view, bool, std::string&, msg::CodeFallback);
  using Whole = std::string (*)(std::string_view);
  struct Case {
    const char* name;
    std::string text;
    Part part;
    Whole whole;
  };
  const Case cases[] = {
      {"game text, lead bytes at every split", "\xC1\x7C\x41\xA3\xE1\xC1\x7C\x81",
       msg::GameToDisplayPart, msg::GameToDisplay},
      {"display text with € and FF", "\xBE\xD9\x80\xA8\xA4\xFF\x41\x80", msg::DisplayToGamePart,
       msg::DisplayToGame},
  };
  for (const Case& c : cases) {
    const std::string expected = c.whole(c.text);
    for (size_t split = 0; split <= c.text.size(); ++split) {
      std::string out;
      const std::string_view text(c.text);
      const size_t taken = c.part(text.substr(0, split), false, out, nullptr);
      EXPECT_LE(split - taken, 1u) << c.name << " split " << split;
      const size_t rest = c.part(text.substr(taken), true, out, nullptr);
      EXPECT_EQ(rest, c.text.size() - taken) << c.name << " split " << split;
      EXPECT_EQ(out, expected) << c.name << " split " << split;
    }
  }
}

// What a reader of the commonest text sees, and what typing it saves.
TEST_F(Jislib, CommonTextShowsAndSavesAsItself) {
  // 七點，你好！（測試） in Big5 and 七点，你好！（测试） in GBK.
  const std::string big5 =
      "\xA4\x43\xC2\x49\xA1\x41\xA7\x41\xA6\x6E\xA1\x49\xA1\x5D\xB4\xFA\xB8\xD5\xA1\x5E";
  const std::string gbk =
      "\xC6\xDF\xB5\xE3\xA3\xAC\xC4\xE3\xBA\xC3\xA3\xA1\xA3\xA8\xB2\xE2\xCA\xD4\xA3\xA9";
  EXPECT_EQ(msg::GameToDisplay(big5), gbk);
  EXPECT_EQ(msg::DisplayToGame(gbk), big5);
}

TEST_F(Jislib, SecondConstructionReadsNothing) {
  const uint16_t saved = DisplayCodes[0];
  DisplayCodes[0] = 0x1234;
  msg::TJisTable again;
  const Bytes garbage(msg::CodeTableBytes, 0xEE);
  msg::TJisTable fromOther(garbage);
  EXPECT_EQ(DisplayCodes[0], 0x1234);
  EXPECT_EQ(GameCodes[0], msg::EmbeddedCodeTable()[4 + 2 * CodeRowCount] |
                              msg::EmbeddedCodeTable()[5 + 2 * CodeRowCount] << 8);
  DisplayCodes[0] = saved;
}

TEST_F(Jislib, MissingOrShortTableStopsStartUp) {
  const std::vector<uint16_t> before(DisplayCodes, DisplayCodes + CodeRowCount);
  msg::TablesLoaded = false;  // as at start-up
  struct Case {
    const char* name;
    size_t size;
    msg::ErrorKind kind;
  };
  const Case cases[] = {
      {"missing", 0, msg::ErrorKind::CodeTableMissing},
      {"short by one byte", msg::CodeTableBytes - 1, msg::ErrorKind::CodeTableShort},
      {"row count only", 4, msg::ErrorKind::CodeTableShort},
  };
  const Bytes zeros(msg::CodeTableBytes, 0);
  for (const Case& c : cases) {
    try {
      msg::TJisTable table(std::span<const uint8_t>(zeros.data(), c.size));
      ADD_FAILURE() << c.name << ": no error";
    } catch (const msg::MsgError& e) {
      EXPECT_EQ(e.kind(), c.kind) << c.name << ": " << e.what();
      if (c.kind == msg::ErrorKind::CodeTableShort) {
        EXPECT_EQ(e.details().have, c.size);
      }
    }
    EXPECT_FALSE(msg::TablesLoaded) << c.name;
  }
  EXPECT_TRUE(std::equal(before.begin(), before.end(), DisplayCodes)) << "tables changed";
  msg::TablesLoaded = true;
  EXPECT_EQ(msg::LookupDisplayCode(Code(0xC1, 0x7C)), Code(0xBE, 0xD9));
}

}  // namespace
