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

}  // namespace
