// Which characters a search takes for one another: a simplified character and its
// traditional forms fold together, as the reading conversion's data pairs them, and
// nothing else does beyond the letters' case; a folded text keeps every byte in place.
#include "msgcore/text/VariantFolding.h"

#include <gtest/gtest.h>

#include <memory>

#include "msgcore/text/ReadingConversion.h"
#include "msgcore/text/Utf8.h"

namespace {

std::u32string Points(std::string_view utf8) {
  std::vector<msg::CodePoint> points;
  msg::DecodeUtf8(utf8, points);
  std::u32string out;
  for (const msg::CodePoint& cp : points) out.push_back(static_cast<char32_t>(cp.value));
  return out;
}

bool FoldTogether(const msg::VariantFolding& folding, std::string_view a, std::string_view b) {
  return folding.Folded(a) == folding.Folded(b);
}

struct VariantFoldingTest : ::testing::Test {
  static void SetUpTestSuite() {
    if (msg::ReadingConversion::Available()) {
      reading = std::make_unique<msg::ReadingConversion>();
      folding = std::make_unique<msg::VariantFolding>(*reading);
    }
  }
  static void TearDownTestSuite() {
    folding.reset();
    reading.reset();
  }
  void SetUp() override {
    if (!folding) GTEST_SKIP() << "this build has no reading mode";
  }
  static std::unique_ptr<msg::ReadingConversion> reading;
  static std::unique_ptr<msg::VariantFolding> folding;
};
std::unique_ptr<msg::ReadingConversion> VariantFoldingTest::reading;
std::unique_ptr<msg::VariantFolding> VariantFoldingTest::folding;

TEST_F(VariantFoldingTest, SimplifiedAndTraditionalFormsFoldTogether) {
  struct Case {
    const char* a;
    const char* b;
    bool same;
  };
  for (const Case& c : {
           Case{"后", "後", true},
           Case{"于", "於", true},
           Case{"着", "著", true},
           Case{"发", "發", true},
           Case{"发", "髮", true},
           Case{"發", "髮", true},
           Case{"干", "乾", true},
           Case{"干", "幹", true},
           Case{"网络", "網絡", true},
           Case{"Gate", "gATE", true},
           // Different characters, and what only looks alike, stay apart.
           Case{"后", "口", false},
           Case{"了", "子", false},
           Case{"Ａ", "ａ", false},
           Case{"a", "á", false},
           Case{"。", ".", false},
       }) {
    EXPECT_EQ(FoldTogether(*folding, c.a, c.b), c.same) << c.a << " " << c.b;
  }
  EXPECT_TRUE(folding->FoldsVariants());
  // Without the data only letters fold.
  const msg::VariantFolding letters;
  EXPECT_FALSE(letters.FoldsVariants());
  EXPECT_TRUE(FoldTogether(letters, "Gate", "gate"));
  EXPECT_FALSE(FoldTogether(letters, "后", "後"));
}

TEST_F(VariantFoldingTest, FoldedTextKeepsEveryByteInPlace) {
  // Every character folds to one of its own UTF-8 length and folds no further.
  for (char32_t c = 1; c <= 0x323AF; ++c) {
    if (c >= 0xD800 && c <= 0xDFFF) continue;
    std::string one;
    msg::AppendUtf8(one, c);
    const std::string folded = folding->Folded(one);
    ASSERT_EQ(folded.size(), one.size()) << std::hex << static_cast<uint32_t>(c);
    ASSERT_EQ(folding->Folded(folded), folded) << std::hex << static_cast<uint32_t>(c);
    ASSERT_EQ(Points(folded), std::u32string(1, folding->Fold(c)));
  }
  // A byte that starts no well-formed sequence stays as it is, and so do the rest.
  const std::string broken = "A\xE5\x90\xE5\xBE\x8C\xFF";
  EXPECT_EQ(folding->Folded(broken), "a\xE5\x90" + folding->Folded("後") + "\xFF");
}

}  // namespace
