// The code pages' reading rules on Big5, whose table leaves pairs empty and holds
// characters twice: what a pair with no character, a byte that cannot follow a lead
// byte and the stand-alone bytes read as, and which code a doubled character takes.
#include "msgcore/text/CodePage.h"

#include <gtest/gtest.h>

namespace {

using msg::CodePage;

TEST(CodePage, Big5ReadsEmptyPairsAndStrayBytesAsReplacements) {
  struct Case {
    const char* name;
    std::string big5, utf8;
    size_t replaced;
  };
  const Case cases[] = {
      {"a pair", "\xA4\x40", "一", 0},
      {"a pair with no character is one replacement",
       "\xA1\x80"
       "A",
       "\uFFFD"
       "A",
       1},
      {"7F cannot follow a lead byte and stands alone", "\xA1\x7F", "\uFFFD\x7F", 1},
      {"a lead byte at the end", "A\xA4", "A\uFFFD", 1},
      {"80 and FF stand alone", "\x80\xFF", "\u0080\uF8F8", 0},
      {"the euro sign", "\xA3\xE1", "€", 0},
      {"a user-area pair is private use", "\xFE\xFE", "\uE310", 0},
  };
  for (const Case& c : cases) {
    size_t replaced = 99;
    EXPECT_EQ(CodePage::Game().ToUtf8(c.big5, &replaced), c.utf8) << c.name;
    EXPECT_EQ(replaced, c.replaced) << c.name;
  }
}

TEST(CodePage, EncodingIsExactAndPicksOneOfTwoCodes) {
  struct Case {
    const char* name;
    const CodePage& page;
    char32_t c;
    uint16_t code;
  };
  const Case cases[] = {
      {"═ is at A2 A4 and F9 F9; F9 F9 is taken", CodePage::Game(), U'═', 0xF9F9},
      {"十 is at A2 CC and A4 51; A4 51 is taken", CodePage::Game(), U'十', 0x51A4},
      {"no best fit: À is no A", CodePage::Game(), U'À', 0},
      {"发 is no Big5 character", CodePage::Game(), U'发', 0},
      {"the euro sign is GBK's single byte 80", CodePage::Display(), U'€', 0x80},
      {"a zero-width space is left out", CodePage::Display(), 0x200B, CodePage::kLeftOut},
      {"past Unicode", CodePage::Display(), 0x110000, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(c.page.Encode(c.c), c.code) << c.name;
}

}  // namespace
