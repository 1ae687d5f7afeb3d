// The full display mode's second source: game codes shown through Big5 and GBK where
// the table has no counterpart, typed characters stored by their exact Big5 code, and
// the whole-text conversions, which ask it only where the table has no answer.
#include "msgcore/text/FullDisplay.h"

#include <gtest/gtest.h>

#include "msgcore/text/Jislib.h"

using msg::DisplayMode;

namespace {

struct FullDisplay : ::testing::Test {
  // The local object goes at once, but the tables it fills are globals that stay loaded for each
  // test in the suite.
  static void SetUpTestSuite() { msg::TJisTable tables; }
};

// The first byte in text order is the low half: Code(0xB3, 0xD3) is 0xD3B3.
constexpr uint16_t Code(uint8_t first, uint8_t second) {
  return static_cast<uint16_t>(first | (second << 8));
}

TEST_F(FullDisplay, GameCodesThroughTheCodePages) {
  struct Case {
    const char* name;
    // A display of 0 means the game code has no display code.
    uint16_t game, display;
  };
  const Case cases[] = {
      {"勝 (level 1, the table's filler) is GBK 84 D9", Code(0xB3, 0xD3), Code(0x84, 0xD9)},
      {"焲 (level 2, the table's filler) is GBK 9F 7C", Code(0xDA, 0x61), Code(0x9F, 0x7C)},
      {"═ at A2 A4, a code no row holds", Code(0xA2, 0xA4), Code(0xA8, 0x54)},
      {"‧ has no GBK code", Code(0xA1, 0x45), 0},
      {"a user-area code is private use", Code(0xFD, 0xFE), 0},
      {"an extension code is private use", Code(0xC8, 0xFE), 0},
      {"no Big5 character", Code(0xFF, 0xFE), 0},
      {"a line feed is no second byte", Code(0xA4, 0x0A), 0},
  };
  for (const Case& c : cases) EXPECT_EQ(msg::FullDisplayCode(c.game), c.display) << c.name;
}

// The way back, from a Unicode character to a game code, with 0 for none. U+2027 gets A1 45 here,
// though the test above finds no display code for A1 45.
TEST_F(FullDisplay, TypedCharactersTakeOnlyAnExactBig5Code) {
  struct Case {
    const char* name;
    char32_t c;
    uint16_t game;
  };
  const Case cases[] = {
      {"勝", U'勝', Code(0xB3, 0xD3)},        {"‧, which GBK lacks", U'\u2027', Code(0xA1, 0x45)},
      {"乢 is not in Big5", U'乢', 0},        {"private use", U'\uE000', 0},
      {"ASCII is no two-byte code", U'A', 0}, {"outside the BMP", U'\U0001F600', 0},
  };
  for (const Case& c : cases) EXPECT_EQ(msg::FullGameCode(c.c), c.game) << c.name;
}

TEST_F(FullDisplay, TextsTakeTheCodePagesOnlyWhereTheTableHasNothing) {
  struct Case {
    const char* name;
    bool toGame;
    // What the same input must give in each of the two modes.
    std::string in, table, full;
  };
  // In the first case B3 D3 hits a filler row, so Table writes two question marks and Full 84 D9.
  // A2 A4 has no row: Table leaves it as it is, Full gives A8 54. C1 7C has a table answer, so
  // both give BE D9.
  const Case cases[] = {
      {"game: fillers and a code no row holds; 举 as the table has it", false,
       "A\xB3\xD3\xDA\x61\xA2\xA4\xC1\x7C\xFD\xFE", "A????\xA2\xA4\xBE\xD9??",
       "A\x84\xD9\x9F\x7C\xA8\x54\xBE\xD9??"},
      {"display: 勝 (no row), €, FF (private use), 发 as the table has it", true,
       "\x84\xD9\x80\xFF\xB7\xA2", "\x84\xD9\xA3\xE1??\xB5\x6F", "\xB3\xD3\xA3\xE1??\xB5\x6F"},
      {"a lead byte at the end stays", true, "A\x84", "A\x84", "A\x84"},
  };
  for (const Case& c : cases) {
    // Both functions are overloaded, so the casts pick the form that takes a mode and give both
    // branches one pointer type.
    const auto convert =
        c.toGame ? static_cast<std::string (*)(std::string_view, DisplayMode)>(msg::DisplayToGame)
                 : static_cast<std::string (*)(std::string_view, DisplayMode)>(msg::GameToDisplay);
    EXPECT_EQ(convert(c.in, DisplayMode::Table), c.table) << c.name;
    EXPECT_EQ(convert(c.in, DisplayMode::Full), c.full) << c.name;
  }
}

}  // namespace
