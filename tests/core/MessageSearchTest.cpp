// Finding text in the messages' display texts: the text searched is exactly what Show
// shows in each mode, hits come one per message in number order with the line that
// holds them, find-next goes round the list, the kept texts follow the document's
// edits, a search finds the other forms of what is typed unless it is exact, and a
// snapshot searched elsewhere gives what the search itself gives.
#include "msgcore/edit/MessageSearch.h"

#include <gtest/gtest.h>

#include "msgcore/edit/ShownMessage.h"
#include "msgcore/error/MsgError.h"
#include "msgcore/text/CharacterCode.h"
#include "msgcore/text/CodePage.h"
#include "msgcore/text/Jislib.h"
#include "msgcore/text/ReadingConversion.h"
#include "msgcore/text/Utf8.h"
#include "msgcore/text/VariantFolding.h"
#include "support/Big5Text.h"
#include "support/SampleText.h"

using msg::MessageSearch;
using msg::MsgDocument;
using msg::SearchHit;

namespace {

// Game codes: 髮 and 發 both show as 发; 焲 shows as the filler "??"; FF FE is in no
// row and shows as U+FFFD; 举 shows as 举; A3 E1 is the euro sign.
const std::string kHair = "\xBE\x76";
const std::string kFa = "\xB5\x6F";
const std::string kFiller = "\xDA\x61";
const std::string kUnknown = "\xFF\xFE";
const std::string kJu = "\xC1\x7C";
const std::string kEuro = "\xA3\xE1";

struct DisplayModeCase {
  msg::DisplayMode mode;
  const char* name;
};

struct MessageSearchTest : ::testing::Test {
  static void SetUpTestSuite() { msg::TJisTable tables; }

  MsgDocument doc;
  MessageSearch search{doc};
  msg::ConversionCache cache;

  std::vector<int> Numbers(const std::vector<SearchHit>& hits) {
    std::vector<int> numbers;
    for (const SearchHit& hit : hits) numbers.push_back(hit.number);
    return numbers;
  }
  std::vector<int> Find(const std::string& query) { return Numbers(search.FindAll(query)); }
};

TEST_F(MessageSearchTest, SearchesWhatShowShows) {
  doc.MsgList = {kHair + "a\n" + kFiller + kUnknown + "\r\n" + kJu,
                 "\xA4\x0A"
                 "b",  // a lead byte with a line feed as its second byte
                 kJu + std::string(1, '\0') + "gone",
                 "end" + std::string(1, '\x81'),  // a lead byte that ends the text
                 kEuro + "A\r" + kFa,
                 ""};
  std::vector<std::string> generated = msgtest::SampleText(3).Messages(200, 300);
  doc.MsgList.insert(doc.MsgList.end(), generated.begin(), generated.end());
  for (size_t n = 0; n < doc.MsgList.size(); ++n) {
    EXPECT_EQ(search.DisplayTextOf(static_cast<int>(n)),
              msg::ShownMessage::FromGame(doc.MsgList[n], msg::DisplayMode::Table, cache).Text())
        << "message " << n;
  }
  EXPECT_EQ(search.DisplayTextOf(static_cast<int>(doc.MsgList.size())), "");
  EXPECT_EQ(search.DisplayTextOf(-1), "");
}

TEST_F(MessageSearchTest, FindsEachMessageOnceInNumberOrder) {
  doc.MsgList = {"Attack the gate",
                 kFa + kFa + " and " + kHair,
                 "nothing",
                 "the GATE",
                 kFiller + "ab",
                 "cd",
                 "\xA2\xCF full-width",  // Ａ
                 kJu + std::string(1, '\0') + "gate"};
  struct Case {
    const char* query;
    std::vector<int> numbers;
  };
  const Case cases[] = {
      // Letters match in either case; past a zero byte nothing is text.
      {"gate", {0, 3}},
      {"GaTe", {0, 3}},
      // 發 and 髮 both show as 发: one hit for the message that holds three.
      {"发", {1}},
      // The filler as it shows.
      {"??", {4}},
      // No match across the end of one message and the start of the next.
      {"bc", {}},
      // Only A-Z and a-z are folded.
      {"ａ", {}},
      {"Ａ", {6}},
      {"", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(Find(c.query), c.numbers) << c.query;
  EXPECT_EQ(Find(std::string("t\0", 2)), std::vector<int>{});  // a display text has no U+0000
}

TEST_F(MessageSearchTest, PreviewIsTheLineThatHoldsTheFirstOccurrence) {
  const std::string longLine = "0123456789abcdefghijklmnopqrstuvwxyz0123456789ABCDEFGHIJ";
  doc.MsgList = {"first line\r\nsecond key line\r\nthird key", "one\rtwo key\nthree", longLine,
                 kFa + kFa + "key" + kFa,
                 "key at the start of a long line, with more words than a preview can hold"};
  const std::vector<SearchHit> hits = search.FindAll("key");
  ASSERT_EQ(Numbers(hits), (std::vector<int>{0, 1, 3, 4}));  // the long line holds no "key"
  EXPECT_EQ(hits[0].preview, "second key line");  // not the last line, which holds one too
  EXPECT_EQ(hits[1].preview, "two key");
  EXPECT_EQ(hits[2].preview, "发发key发");
  EXPECT_EQ(hits[3].preview, "key at the start of a long line, with mo…");
  // A long line is cut before and after the occurrence, never inside a character.
  EXPECT_EQ(search.FindAll("wxyz")[0].preview, "…ghijklmnopqrstuvwxyz0123456789ABCDEFGHIJ");
  EXPECT_EQ(search.FindAll("klm")[0].preview, "…abcdefghijklmnopqrstuvwxyz0123456789ABCD…");
  std::string fa40, fa10, fa24;
  for (int i = 0; i < 40; ++i) fa40 += kFa;
  for (int i = 0; i < 10; ++i) fa10 += "发";
  for (int i = 0; i < 24; ++i) fa24 += "发";
  doc.MsgList = {fa40 + "target" + fa40};
  EXPECT_EQ(search.FindAll("target")[0].preview, "…" + fa10 + "target" + fa24 + "…");
}

TEST_F(MessageSearchTest, FindNextGoesRoundTheList) {
  doc.MsgList = {"key", "no", "key", "no", "Key"};
  struct Case {
    int from;
    int next;
  };
  const Case cases[] = {{-1, 0}, {0, 2}, {1, 2}, {2, 4}, {4, 0}, {3, 4}, {99, 0}, {-7, 0}};
  for (const Case& c : cases) EXPECT_EQ(search.FindNext("key", c.from), c.next) << c.from;

  doc.MsgList = {"no", "key", "no"};
  EXPECT_EQ(search.FindNext("key", 1), 1);  // the only hit is where the search started
  EXPECT_EQ(search.FindNext("none", 1), -1);
  EXPECT_EQ(search.FindNext("", 0), -1);
  doc.MsgList.clear();
  EXPECT_EQ(search.FindNext("key", -1), -1);
  EXPECT_TRUE(search.FindAll("key").empty());
}

TEST_F(MessageSearchTest, FollowsTheDocumentsEdits) {
  doc.MsgList = {"alpha", "beta", "gamma"};
  EXPECT_EQ(Find("beta"), std::vector<int>{1});
  doc.MsgList[1] = "delta";  // as Save changes a message
  EXPECT_EQ(Find("beta"), std::vector<int>{});
  EXPECT_EQ(Find("delta"), std::vector<int>{1});
  EXPECT_EQ(Find("gamma"), std::vector<int>{2});  // the messages after it still in place
  doc.MsgList[0] = kFa;
  doc.MsgList[2] = kFa + kFa;
  EXPECT_EQ(Find("发"), (std::vector<int>{0, 2}));
  EXPECT_EQ(search.DisplayTextOf(2), "发发");
  doc.MsgList.push_back("beta");  // a list of another length, as a new file gives
  EXPECT_EQ(Find("beta"), std::vector<int>{3});
}

using msgtest::Big5;

struct FoldedSearchTest : MessageSearchTest {
  static void SetUpTestSuite() {
    MessageSearchTest::SetUpTestSuite();
    if (msg::ReadingConversion::Available()) {
      reading = std::make_shared<msg::ReadingConversion>();
      folding = std::make_shared<msg::VariantFolding>(*reading);
    }
  }
  static void TearDownTestSuite() {
    folding.reset();
    reading.reset();
  }
  void SetUp() override {
    if (!reading) GTEST_SKIP() << "this build has no reading mode";
    search.SetReading(reading, folding);
  }
  std::vector<int> Find(const std::string& query, bool exact) {
    return Numbers(search.FindAll(query, msg::SearchOptions{exact}));
  }
  static std::shared_ptr<msg::ReadingConversion> reading;
  static std::shared_ptr<msg::VariantFolding> folding;
};
std::shared_ptr<msg::ReadingConversion> FoldedSearchTest::reading;
std::shared_ptr<msg::VariantFolding> FoldedSearchTest::folding;

TEST_F(FoldedSearchTest, FindsEveryFormOfWhatIsTypedUnlessExact) {
  doc.MsgList = {Big5("之後"),     Big5("之后"), Big5("在於"), Big5("著急"),
                 Big5("頭髮發展"), "Gate",       Big5("乾隆")};
  struct Case {
    const char* query;
    std::vector<int> folded;
    std::vector<int> exact;
  };
  // The table shows 後 於 著 as themselves (GBK holds them), as a simplified input
  // method does not type them.
  const Case table[] = {
      {"之后", {0, 1}, {1}}, {"之後", {0, 1}, {0}}, {"于", {2}, {}},   {"着急", {3}, {}},
      {"发", {4}, {4}},      {"gate", {5}, {}},     {"干隆", {6}, {}}, {"乾隆", {6}, {6}},
  };
  for (const DisplayModeCase& mode : {DisplayModeCase{msg::DisplayMode::Table, "table"},
                                      DisplayModeCase{msg::DisplayMode::Full, "full"}}) {
    search.SetMode(mode.mode);
    for (const Case& c : table) {
      EXPECT_EQ(Find(c.query, false), c.folded) << mode.name << " " << c.query;
      EXPECT_EQ(Find(c.query, true), c.exact) << mode.name << " " << c.query;
    }
  }
  // Reading shows simplified text, by phrase: 乾 of 乾隆 stays.
  search.SetMode(msg::DisplayMode::Reading);
  for (size_t n = 0; n < doc.MsgList.size(); ++n) {
    msg::ConversionCache readingCache(*reading);
    EXPECT_EQ(search.DisplayTextOf(static_cast<int>(n)),
              msg::ShownMessage::FromGame(doc.MsgList[n], msg::DisplayMode::Reading, readingCache)
                  .Text());
  }
  EXPECT_EQ(Find("之後", true), std::vector<int>{});
  EXPECT_EQ(Find("之後", false), (std::vector<int>{0, 1}));
  EXPECT_EQ(Find("干隆", false), std::vector<int>{6});
  EXPECT_EQ(Find("乾隆", true), std::vector<int>{6});
  EXPECT_EQ(search.FindNext("後", 0), 1);
  EXPECT_EQ(search.FindNext("後", 0, msg::SearchOptions{true}), -1);
}

TEST_F(MessageSearchTest, ReadingModeRefusesWithoutItsConversion) {
  doc.MsgList = {"a"};
  search.SetMode(msg::DisplayMode::Reading);
  try {
    search.FindAll("a");
    ADD_FAILURE() << "no refusal";
  } catch (const msg::MsgError& e) {
    EXPECT_EQ(e.kind(), msg::ErrorKind::ReadingUnavailable);
  }
  search.SetMode(msg::DisplayMode::Table);
  EXPECT_EQ(Find("a"), std::vector<int>{0});
}

TEST_F(MessageSearchTest, SnapshotSearchedElsewhereFollowsTheDocument) {
  doc.MsgList = msgtest::SampleText(4).Messages(3000, 80);
  doc.MsgList[2999] = "needle";
  MessageSearch::Snapshot first = search.Take();
  ASSERT_EQ(first.index, nullptr);  // nothing made yet: made where it is searched
  doc.MsgList[0] = "needle";        // the document changes meanwhile
  const std::shared_ptr<const msg::SearchIndex> index = first.Index();
  ASSERT_NE(index, nullptr);
  const msg::SearchQuery query("needle", {}, index->folding());
  std::vector<SearchHit> hits;
  index->FindIn(query, 0, 1500, hits);
  EXPECT_TRUE(hits.empty());  // made from the list as it was taken
  index->FindIn(query, 1500, index->Count(), hits);
  EXPECT_EQ(Numbers(hits), std::vector<int>{2999});

  search.Adopt(index);
  EXPECT_EQ(search.Take().index, nullptr);  // out of date: message 0 changed
  EXPECT_EQ(Find("needle"), (std::vector<int>{0, 2999}));
  const MessageSearch::Snapshot current = search.Take();
  ASSERT_NE(current.index, nullptr);  // up to date: shared, not made again
  EXPECT_EQ(current.index->DisplayTextOf(0), "needle");

  // A build that is called off gives nothing.
  doc.MsgList[1] = "needle";
  MessageSearch::Snapshot cancelled = search.Take();
  const std::atomic<bool> cancel{true};
  EXPECT_EQ(cancelled.Index(&cancel), nullptr);
  EXPECT_EQ(Find("needle"), (std::vector<int>{0, 1, 2999}));
}

}  // namespace
