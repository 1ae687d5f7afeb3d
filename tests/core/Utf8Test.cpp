// UTF-8's checking and trusted forms agree: the run skipper stops exactly where the
// one-at-a-time check of its kind of character stops, wherever the breaking byte falls
// in its wide loads, and what PutUtf8 writes NextCodePoint and TakeUtf8 read back.
#include "msgcore/text/Utf8.h"

#include <gtest/gtest.h>

#include <string>

#include "msgcore/error/MsgError.h"

namespace {

// Where the run of three-byte characters led by E1 to EC or EE to EF ends, one
// character at a time.
size_t RunEnd(const std::string& s) {
  size_t i = 0;
  while (i + 3 <= s.size()) {
    const auto lead = static_cast<unsigned char>(s[i]);
    if (lead < 0xE1 || lead > 0xEF || lead == 0xED) break;
    size_t k = i;
    if (msg::NextCodePoint(s, k) < 0) break;
    i = k;
  }
  return i;
}

TEST(Utf8, ThreeByteRunStopsWhereTheOneAtATimeCheckStops) {
  // 中 (E4 B8 AD), then one breaking character, then more 中: the break falls at every
  // place of the sixteen- and eight-byte loads.
  const std::string breakers[] = {
      "a",        "\xE0\xA4\x80", "\xED\x95\x9C", "\xC3\xA9", "\xF0\x9F\x98\x80", "\xE4\x41\xAD",
      "\xE4\xB8", "\xBF"};
  for (const std::string& breaker : breakers) {
    for (size_t before = 0; before <= 12; ++before) {
      std::string s;
      for (size_t k = 0; k < before; ++k) s += "中";
      s += breaker;
      for (size_t k = 0; k < 8; ++k) s += "中";
      const char* const end = msg::SkipThreeByteRun(s.data(), s.data() + s.size());
      EXPECT_EQ(static_cast<size_t>(end - s.data()), RunEnd(s)) << before << " " << breaker;
    }
  }
  // A run cut short by the end of the input stops before the cut character.
  const std::string cut = "中中中中中中中\xE4\xB8";
  EXPECT_EQ(msg::SkipThreeByteRun(cut.data(), cut.data() + cut.size()), cut.data() + 21);
}

TEST(Utf8, TrustedFormsReadBackWhatTheyWrite) {
  for (const char32_t c : {0x0u, 0x7Fu, 0x80u, 0x7FFu, 0x800u, 0xD7FFu, 0xE000u, 0xFFFDu, 0xFFFFu,
                           0x10000u, 0x10FFFFu}) {
    std::string s;
    msg::AppendUtf8(s, c);
    size_t i = 0;
    EXPECT_EQ(msg::NextCodePoint(s, i), static_cast<int32_t>(c)) << std::hex << uint32_t{c};
    EXPECT_EQ(i, s.size());
    const char* p = s.data();
    EXPECT_EQ(msg::TakeUtf8(p), c);
    EXPECT_EQ(p, s.data() + s.size());
  }
}

TEST(Utf8, DecodeNamesTheFirstByteThatIsNotUtf8) {
  std::vector<msg::CodePoint> points;
  msg::DecodeUtf8("a中b", points);
  ASSERT_EQ(points.size(), 3u);
  EXPECT_EQ(points[1].value, 0x4E2Du);
  EXPECT_EQ(points[1].begin, 1u);
  EXPECT_EQ(points[1].end, 4u);
  try {
    msg::DecodeUtf8("a中\xC0\x80", points);
    ADD_FAILURE() << "an overlong form was decoded";
  } catch (const msg::MsgError& e) {
    EXPECT_EQ(e.kind(), msg::ErrorKind::NotUtf8);
    EXPECT_EQ(e.details().position, 3u);
  }
}

}  // namespace
