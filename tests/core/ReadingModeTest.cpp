// The reading mode: Big5 read through the code page and shown simplified phrase by
// phrase, typed text saved traditional through the code page; each shown character
// stays on its game bytes, so Show then Save keeps every byte, and untouched characters
// keep theirs beside typed ones; a phrase that changes length is read character by
// character, and a phrase's form that Big5 lacks gives way to the character's own;
// what Big5 cannot hold is refused by name and place.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "msgcore/edit/ShownMessage.h"
#include "msgcore/error/MsgError.h"
#include "msgcore/platform/FileSystem.h"
#include "msgcore/text/CodePage.h"
#include "msgcore/text/Jislib.h"
#include "msgcore/text/ReadingConversion.h"
#include "msgcore/text/Utf8.h"
#include "support/Big5Text.h"
#include "support/SampleText.h"
#include "support/TestFiles.h"

using msg::DisplayMode;
using msg::ErrorKind;
using msg::ShownMessage;

namespace {

using msgtest::Big5;

msg::MsgError RefusalOf(const ShownMessage& shown, const std::string& memo,
                        msg::ConversionCache& cache) {
  try {
    shown.ToGame(memo, cache);
  } catch (const msg::MsgError& e) {
    return e;
  }
  return msg::MsgError(ErrorKind::NoFileChosen);  // no refusal: a kind ToGame never gives
}

struct ReadingModeTest : ::testing::Test {
  static void SetUpTestSuite() {
    msg::TJisTable tables;
    if (msg::ReadingConversion::Available()) {
      reading = std::make_unique<msg::ReadingConversion>();
    }
  }
  static void TearDownTestSuite() { reading.reset(); }
  void SetUp() override {
    if (!reading) GTEST_SKIP() << "this build has no reading mode";
    cache = std::make_unique<msg::ConversionCache>(*reading);
  }
  ShownMessage Show(const std::string& game) {
    return ShownMessage::FromGame(game, DisplayMode::Reading, *cache);
  }
  static std::unique_ptr<msg::ReadingConversion> reading;
  std::unique_ptr<msg::ConversionCache> cache;
};
std::unique_ptr<msg::ReadingConversion> ReadingModeTest::reading;

TEST_F(ReadingModeTest, ShowsTheGamesTextSimplifiedByPhrase) {
  struct Case {
    std::string game;
    std::string memo;
  };
  for (const Case& c : {
           // The table shows 網 範 勝 as "??", 妳 as 你 and 牠 as 它; OpenCC keeps 妳
           // and 牠, which simplified text writes too.
           Case{Big5("網路範例勝利"), "网路范例胜利"},
           Case{Big5("妳和牠"), "妳和牠"},
           // GBK lacks these; the memo is Unicode.
           Case{Big5("‧﹏"), "‧﹏"},
           // The phrase decides: 乾 of 乾隆 stays, of 乾燥 is 干.
           Case{Big5("乾隆乾燥"), "乾隆干燥"},
           Case{Big5("頭髮發展"), "头发发展"},
           // Line breaks as the memo shows them; what Big5 has no character for shows as
           // the table shows it: FF FE as U+FFFD, a lead byte cut off at the end too.
           Case{"a\n" + Big5("來") + "\xFF\xFE\r\n\xA4", "a\r\n来\uFFFD\r\n\uFFFD"},
           // An extension code (C6 A1) shows as the table reads it.
           Case{"\xC6\xA1", "①"},
       }) {
    const ShownMessage shown = Show(c.game);
    EXPECT_EQ(shown.MemoText(), c.memo);
    EXPECT_EQ(shown.mode(), DisplayMode::Reading);
  }
  EXPECT_EQ(Show("\xFF\xFE" + Big5("好")).UnreadableCount(), 1u);
}

TEST_F(ReadingModeTest, SavesTypedTextAsTheTraditionalTextOfItsWords) {
  const ShownMessage nothing(DisplayMode::Reading);
  EXPECT_EQ(nothing.ToGame("网络与机体，后来着急了", *cache), Big5("網絡與機體，後來著急了"));
  EXPECT_EQ(nothing.ToGame("头发发展，干燥干部，皇后", *cache), Big5("頭髮發展，乾燥幹部，皇后"));
  // The untouched 来 beside it makes a typed 后 the 後 of 後來.
  const ShownMessage shown = Show(Big5("來了"));
  EXPECT_EQ(shown.ToGame("后来了", *cache), Big5("後來了"));
  EXPECT_EQ(shown.ToGame("皇后来了", *cache), Big5("皇后來了"));
}

TEST_F(ReadingModeTest, UntouchedCharactersKeepTheirBytesBesideTypedOnes) {
  // 髮 and 發 both show as 发; 瞭 shows as 了, the same as the 了 after it.
  const std::string game = Big5("頭髮發展，瞭解了");
  const ShownMessage shown = Show(game);
  ASSERT_EQ(shown.MemoText(), "头发发展，了解了");
  EXPECT_EQ(shown.ToGame(shown.MemoText(), *cache), game);
  EXPECT_EQ(shown.ToGame("头发发明，了解了", *cache), Big5("頭髮發明，瞭解了"));
  EXPECT_EQ(shown.ToGame("头发，了解了吗", *cache), Big5("頭髮，瞭解了嗎"));
  // A typed line break takes the message's own form, LF here.
  const ShownMessage lines = Show("a\n" + Big5("髮"));
  ASSERT_EQ(lines.MemoText(), "a\r\n发");
  EXPECT_EQ(lines.ToGame("a\r\n发\r\n发展", *cache), "a\n" + Big5("髮") + "\n" + Big5("發展"));
}

TEST_F(ReadingModeTest, RefusesWhatBig5CannotHoldNamingItsPlace) {
  const ShownMessage shown = Show(Big5("你好"));
  const msg::MsgError e = RefusalOf(shown, "你好😀，a𠀀", *cache);
  ASSERT_EQ(e.kind(), ErrorKind::SaveRefused);
  ASSERT_EQ(e.details().characters.size(), 2u);
  EXPECT_EQ(e.details().characters[0].position, 3u);
  EXPECT_EQ(e.details().characters[0].codePoint, 0x1F600u);
  EXPECT_EQ(e.details().characters[0].text, "😀");
  EXPECT_EQ(e.details().characters[1].position, 6u);
  EXPECT_EQ(RefusalOf(shown, "x" + std::string(65535, 'a'), *cache).kind(),
            ErrorKind::DisplayTextTooLong);
}

TEST_F(ReadingModeTest, ShowThenSaveKeepsEveryMessageByteForByte) {
  std::vector<std::string> messages = msgtest::SampleText(26).Messages(400, 2000);
  // Every two-byte code, in messages of at most 65,535 bytes; and the odd ones alone.
  std::string all;
  for (unsigned lead = 0x80; lead <= 0xFF; ++lead) {
    for (unsigned second = 1; second <= 0xFF; ++second) {
      all += static_cast<char>(lead);
      all += static_cast<char>(second);
      if (all.size() >= 65534) messages.push_back(std::move(all)), all.clear();
    }
  }
  messages.push_back(all);
  for (const std::string odd : {"\r\n\n\r", "\xA4\n", "a\x80", "\xA4\r\n", "\r\xA4\x40\n"}) {
    messages.push_back(odd);
  }
  for (const std::string& game : messages) {
    const ShownMessage shown = Show(game);
    EXPECT_EQ(shown.ToGame(shown.MemoText(), *cache), game);
    EXPECT_EQ(shown.ToGame(shown.Text(), *cache), game);
  }
}

// A conversion made from small dictionaries of its own in `folder`: for each direction
// a phrase list and a character list, in OpenCC's text form. The configurations name
// their dictionaries by file name alone, which OpenCC finds beside them.
void WriteConversion(const std::filesystem::path& folder, const std::string& t2sPhrases,
                     const std::string& t2sCharacters, const std::string& s2twPhrases,
                     const std::string& s2twCharacters) {
  const auto write = [&](const char* name, const std::string& text) {
    std::ofstream(folder / name, std::ios::binary) << text;
  };
  const auto config = [](const std::string& phrases, const std::string& characters) {
    const std::string dict = R"({"type": "group", "dicts": [{"type": "text", "file": ")" + phrases +
                             R"("}, {"type": "text", "file": ")" + characters + R"("}]})";
    return R"({"name": "test", "segmentation": {"type": "mmseg", "dict": )" + dict +
           R"(}, "conversion_chain": [{"dict": )" + dict + "}]}";
  };
  write("tp.txt", t2sPhrases);
  write("tc.txt", t2sCharacters);
  write("sp.txt", s2twPhrases);
  write("sc.txt", s2twCharacters);
  write("t2s.json", config("tp.txt", "tc.txt"));
  write("s2tw.json", config("sp.txt", "sc.txt"));
}

// t2s makes 甲乙 one character and 甲丁 two others; read alone, 甲 is 子.
void WriteOwnConversion(const std::filesystem::path& folder) {
  WriteConversion(folder, "甲乙\t丙\n甲丁\t戊己\n", "甲\t子\n", "子乙\t丙丙丙\n", "子\t甲\n");
}

TEST_F(ReadingModeTest, APhraseOfAnotherLengthIsReadCharacterByCharacter) {
  msgtest::TempDir dir;
  WriteOwnConversion(dir.path());
  const msg::ReadingConversion own(dir.path().string());
  msg::ConversionCache with(own);
  const std::string game = Big5("甲乙甲丁甲");
  const ShownMessage shown = ShownMessage::FromGame(game, DisplayMode::Reading, with);
  EXPECT_EQ(shown.MemoText(), "子乙戊己子");
  EXPECT_EQ(shown.ToGame(shown.MemoText(), with), game);
  // Each character on its own bytes: the last 己 and 子 replaced, the rest kept.
  EXPECT_EQ(shown.ToGame("子乙戊丁乙", with), Big5("甲乙甲丁乙"));
  // Typed, the phrase 子乙 of another length is saved character by character too.
  EXPECT_EQ(ShownMessage(DisplayMode::Reading).ToGame("子乙", with), Big5("甲乙"));
}

// OpenCC opens its files through the C library, which on Windows reads a name in the
// ANSI code page: a folder named in Chinese loads all the same, and a failure names the
// folder as given.
TEST(ReadingConversionFolder, NamedInChineseLoadsAndIsNamedInFailures) {
  if (!msg::ReadingConversion::Available()) GTEST_SKIP() << "this build has no reading mode";
  namespace fs = std::filesystem;
  msgtest::TempDir dir;
  const fs::path folder = dir.path() / fs::path(u8"繁简資料");
  fs::create_directory(folder);
  WriteOwnConversion(folder);
  const msg::ReadingConversion own(msg::Utf8Path(folder));
  std::vector<char32_t> text = {U'甲', U'丁', U'甲'};
  own.ToSimplified(text);
  EXPECT_EQ(text, (std::vector<char32_t>{U'戊', U'己', U'子'}));
  own.ToTraditional(text);
  EXPECT_EQ(text, (std::vector<char32_t>{U'戊', U'己', U'甲'}));

  const fs::path empty = dir.path() / fs::path(u8"空的資料夾");
  fs::create_directory(empty);
  try {
    const msg::ReadingConversion none(msg::Utf8Path(empty));
    ADD_FAILURE() << "loaded from an empty folder";
  } catch (const msg::MsgError& e) {
    EXPECT_EQ(e.kind(), ErrorKind::ReadingDataMissing);
    EXPECT_EQ(e.details().path, msg::Utf8Path(empty / "t2s.json"));
  }
}

// OpenCC's own loader would take a dictionary of the configuration's name from the
// working folder first: one there must change nothing, in either direction.
TEST(ReadingConversionFolder, ADictionaryInTheWorkingFolderIsNotRead) {
  if (!msg::ReadingConversion::Available()) GTEST_SKIP() << "this build has no reading mode";
  namespace fs = std::filesystem;
  msgtest::TempDir dir;
  const fs::path data = dir.path() / "data";
  const fs::path work = dir.path() / "work";
  fs::create_directory(data);
  fs::create_directory(work);
  WriteOwnConversion(data);
  // Decoys of the same names, reading 甲 as 丁 and 子 as 丙.
  WriteConversion(work, "", "甲\t丁\n", "", "子\t丙\n");
  const fs::path was = fs::current_path();
  fs::current_path(work);
  std::vector<char32_t> read = {U'甲'}, saved = {U'子'};
  try {
    const msg::ReadingConversion own(msg::Utf8Path(data));
    own.ToSimplified(read);
    own.ToTraditional(saved);
  } catch (...) {
    fs::current_path(was);
    throw;
  }
  fs::current_path(was);
  EXPECT_EQ(read, std::vector<char32_t>{U'子'});
  EXPECT_EQ(saved, std::vector<char32_t>{U'甲'});
}

// A configuration that does not read, or names a dictionary that is not there, is
// refused when the conversion is made, naming that file; a dictionary that is there but
// does not load is refused at the first use of its direction, and at the next, while
// the other direction works.
TEST(ReadingConversionFolder, WhatDoesNotLoadIsNamed) {
  if (!msg::ReadingConversion::Available()) GTEST_SKIP() << "this build has no reading mode";
  namespace fs = std::filesystem;
  const auto refusal = [](const auto& make) -> msg::MsgError {
    try {
      make();
    } catch (const msg::MsgError& e) {
      return e;
    }
    return msg::MsgError(ErrorKind::NoFileChosen);  // nothing refused
  };
  struct Case {
    const char* t2s;   // the configuration t2s.json's text
    const char* path;  // the file refused at construction
  };
  for (const Case& c : {
           Case{"not JSON", "t2s.json"},
           Case{R"({"conversion_chain": []})", "t2s.json"},
           Case{R"({"conversion_chain": [{"dict": {"type": "text"}}]})", "t2s.json"},
           Case{R"({"conversion_chain": [{"dict": {"type": "text", "file": "none.txt"}}]})",
                "none.txt"},
       }) {
    msgtest::TempDir dir;
    WriteOwnConversion(dir.path());
    std::ofstream(dir.path() / "t2s.json", std::ios::binary) << c.t2s;
    const msg::MsgError e =
        refusal([&] { const msg::ReadingConversion own(msg::Utf8Path(dir.path())); });
    EXPECT_EQ(e.kind(), ErrorKind::ReadingDataMissing) << c.t2s;
    EXPECT_EQ(e.details().path, msg::Utf8Path(dir.path() / c.path)) << c.t2s;
  }

  msgtest::TempDir dir;
  WriteOwnConversion(dir.path());
  // A text dictionary's line without its tab. (A damaged ocd2 file is no case here:
  // OpenCC's reader of one leaks what it took before it throws.)
  std::ofstream(dir.path() / "bad.txt", std::ios::binary) << "no tab\n";
  std::ofstream(dir.path() / "t2s.json", std::ios::binary)
      << R"({"conversion_chain": [{"dict": {"type": "text", "file": "bad.txt"}}]})";
  const msg::ReadingConversion own(msg::Utf8Path(dir.path()));
  for (int attempt = 0; attempt < 2; ++attempt) {
    std::vector<char32_t> text = {U'甲'};
    const msg::MsgError e = refusal([&] { own.ToSimplified(text); });
    EXPECT_EQ(e.kind(), ErrorKind::ReadingDataMissing);
    EXPECT_EQ(e.details().path, msg::Utf8Path(dir.path() / "bad.txt"));
  }
  std::vector<char32_t> typed = {U'子'};
  own.ToTraditional(typed);
  EXPECT_EQ(typed, std::vector<char32_t>{U'甲'});
}

// Where a phrase leaves a character in a form Big5 lacks (马, as OpenCC's 北马里亚纳
// does), the character's own traditional form is saved, not a refusal.
TEST_F(ReadingModeTest, APhrasesFormThatBig5LacksGivesWayToTheCharacters) {
  msgtest::TempDir dir;
  WriteConversion(dir.path(), "", "甲\t子\n", "马丁\t马丁\n", "马\t馬\n");
  const msg::ReadingConversion own(dir.path().string());
  msg::ConversionCache with(own);
  const ShownMessage nothing(DisplayMode::Reading);
  EXPECT_EQ(nothing.ToGame("马丁", with), Big5("馬丁"));
  EXPECT_EQ(nothing.ToGame("北马里亚纳群岛", *cache), Big5("北馬里亞納群島"));
}

// A cache made with a loader asks for the conversion only when a text is first shown
// or saved in the reading mode, and only once.
TEST_F(ReadingModeTest, ALoaderIsAskedOnceAndOnlyForTheReadingMode) {
  static int loads = 0;
  loads = 0;
  msg::ConversionCache lazy(+[]() -> const msg::ReadingConversion& {
    ++loads;
    return *reading;
  });
  EXPECT_TRUE(lazy.HasReading());
  EXPECT_FALSE(msg::ConversionCache().HasReading());
  ShownMessage::FromGame(Big5("網路"), DisplayMode::Table, lazy);
  EXPECT_EQ(loads, 0);
  EXPECT_EQ(ShownMessage::FromGame(Big5("網路"), DisplayMode::Reading, lazy).Text(), "网路");
  EXPECT_EQ(ShownMessage(DisplayMode::Reading).ToGame("后来", lazy), Big5("後來"));
  EXPECT_EQ(loads, 1);
}

TEST(ReadingModeUnavailable, RefusedWithItsOwnKind) {
  msg::TJisTable tables;
  msg::ConversionCache without;
  try {
    ShownMessage::FromGame("a", DisplayMode::Reading, without);
    ADD_FAILURE() << "shown without a conversion";
  } catch (const msg::MsgError& e) {
    EXPECT_EQ(e.kind(), ErrorKind::ReadingUnavailable);
  }
  msgtest::TempDir empty;
  try {
    const msg::ReadingConversion none(empty.path().string());
    ADD_FAILURE() << "loaded from an empty folder";
  } catch (const msg::MsgError& e) {
    if (msg::ReadingConversion::Available()) {
      EXPECT_EQ(e.kind(), ErrorKind::ReadingDataMissing);
      EXPECT_EQ(e.details().path, empty.File("t2s.json"));
    } else {
      EXPECT_EQ(e.kind(), ErrorKind::ReadingUnavailable);
    }
  }
}

}  // namespace
