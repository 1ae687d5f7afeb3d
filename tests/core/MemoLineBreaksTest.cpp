// The memo's line breaks: each lone CR or LF becomes CR LF; pairs stay as they are.
#include "msgcore/text/MemoLineBreaks.h"

#include <gtest/gtest.h>

TEST(MemoLineBreaks, LoneBreaksBecomePairs) {
  const std::pair<const char*, const char*> cases[] = {
      {"", ""},
      {"a\nb", "a\r\nb"},
      {"a\rb", "a\r\nb"},
      {"a\r\nb", "a\r\nb"},
      {"\n\r", "\r\n\r\n"},
      {"\r\r\n\n", "\r\n\r\n\r\n"},
      {"end\n", "end\r\n"},
  };
  std::string reused = "what the last text left\n";
  for (const auto& [in, out] : cases) {
    EXPECT_EQ(msg::ToMemoLineBreaks(in), out) << in;
    msg::ToMemoLineBreaks(in, reused);
    EXPECT_EQ(reused, out) << "into a used buffer: " << in;
    EXPECT_EQ(msg::ToMemoLineBreaks(out), out) << "not idempotent: " << out;
    // The view is the text itself where nothing changes, else the buffer.
    const std::string_view text(in);
    const std::string_view view = msg::ToMemoLineBreaksView(text, reused);
    EXPECT_EQ(view, out) << in;
    EXPECT_EQ(view.data() == text.data(), text == out) << in;
  }
}
