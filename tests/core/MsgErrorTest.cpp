// The exception display's full stop: added when the message's last character sorts
// after '.', so "(-1)" and "done." are shown as they are.
#include "msgcore/error/MsgError.h"

#include <gtest/gtest.h>

TEST(ExceptionDisplayText, FullStopOnlyAfterCharactersThatSortAfterIt) {
  const std::pair<const char*, const char*> cases[] = {
      {"", ""},
      {"List index out of bounds (-1)", "List index out of bounds (-1)"},
      {"done.", "done."},
      {"stop!", "stop!"},  // '!' sorts before '.'
      {"No such file or directory", "No such file or directory."},
      {"无法读取", "无法读取."},
  };
  for (const auto& [message, shown] : cases)
    EXPECT_EQ(msg::ExceptionDisplayText(message), shown) << message;
}
