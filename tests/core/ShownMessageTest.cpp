// Save through the shown message: the characters the user left alone keep their game
// bytes however much around them changed, and typed line breaks take the message's own.
#include "msgcore/ShownMessage.h"

#include <gtest/gtest.h>

#include "msgcore/Jislib.h"

namespace {

struct ShownMessageTest : ::testing::Test {
  static void SetUpTestSuite() { msg::TJisTable tables; }
};

const std::string kHair = "\xBE\x76";     // 髮, shown as 发 like 發
const std::string kUnknown = "\xFF\xFE";  // no row holds it: shown as U+FFFD

// Every character around the untouched one is replaced: far more edits than a bounded
// search would follow.
TEST_F(ShownMessageTest, UntouchedCharacterAmidALongEditKeepsItsBytes) {
  struct Case {
    const char* name;
    std::string game;
    std::string memo;
    std::string expected;
  };
  const std::string c(1100, 'C'), d(1100, 'D');
  const Case cases[] = {
      {"lossy", std::string(1100, 'A') + kHair + std::string(1100, 'B'), c + "发" + d,
       c + kHair + d},
      {"unreadable", std::string(1100, 'A') + kUnknown + std::string(1100, 'B'), c + "\uFFFD" + d,
       c + kUnknown + d},
  };
  for (const Case& k : cases) {
    const msg::ShownMessage shown = msg::ShownMessage::FromGame(k.game);
    EXPECT_EQ(shown.ToGame(k.memo), k.expected) << k.name;
  }
}

TEST_F(ShownMessageTest, TypedLineBreakFollowsTheMessagesBreaks) {
  struct Case {
    const char* name;
    std::string game;
    std::string memo;  // the shown text with a break typed in
    std::string expected;
  };
  const Case cases[] = {
      {"all LF", "a\nb", "a\r\nb\r\nc", "a\nb\nc"},
      {"beside an LF", "a\nb", "a\r\n\r\nb", "a\n\nb"},
      {"CR LF", "a\r\nb", "a\r\nb\r\nc", "a\r\nb\r\nc"},
      {"no break yet", "ab", "a\r\nb", "a\r\nb"},
      {"LF and CR LF", "a\nb\r\nc", "a\r\nb\r\nc\r\nd", "a\nb\r\nc\r\nd"},
      {"lone CR", "a\rb", "a\r\nb\r\nc", "a\rb\r\nc"},
      // 0A as the second byte of a two-byte character is no line break.
      {"LF inside a character", "\x81\nb", "\uFFFDb\r\nc", "\x81\nb\r\nc"},
  };
  for (const Case& k : cases) {
    const msg::ShownMessage shown = msg::ShownMessage::FromGame(k.game);
    EXPECT_EQ(shown.ToGame(k.memo), k.expected) << k.name;
  }
}

}  // namespace
