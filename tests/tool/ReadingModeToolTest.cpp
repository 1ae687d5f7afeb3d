// msgtool's default, the reading mode: the game's Big5 shown as simplified Unicode by
// phrase, typed text saved as the traditional text of its words, untouched characters
// on their bytes; exports record the mode, and a file made in another mode is told the
// option to use. Where the build has no reading mode, every such command says to use
// --table and touches nothing.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <string>
#include <vector>

#include "msgcore/error/MsgError.h"
#include "msgcore/format/MsgBlock.h"
#include "msgcore/format/MsgFile.h"
#include "msgcore/text/CharacterCode.h"
#include "msgcore/text/CodePage.h"
#include "msgcore/text/DisplayMode.h"
#include "msgcore/text/ReadingConversion.h"
#include "msgcore/text/Utf8.h"
#include "support/Big5Text.h"
#include "support/MsgFixtures.h"
#include "support/RunTool.h"
#include "support/TestFiles.h"

using msg::ErrorDetails;
using msg::ErrorKind;
using msg::MsgError;
using msgtest::Bytes;
using msgtest::Printed;
using msgtest::RunTool;
using msgtest::ShellQuote;
namespace fs = std::filesystem;

namespace {

using msgtest::Big5;

class ReadingTool : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!msg::ReadingConversion::Available()) GTEST_SKIP() << "this build has no reading mode";
    path_ = dir_.File("game.msg");
  }
  void Make(const std::vector<std::string>& texts) {
    original_ = msgtest::StoredFile(texts);
    msgtest::WriteFile(path_, original_);
  }
  std::string In(const std::string& name) const { return dir_.File(name); }
  void Write(const std::string& name, const std::string& text) const {
    msgtest::WriteFile(In(name), Bytes(text.begin(), text.end()));
  }
  std::string Read(const std::string& name) const { return msgtest::Str(msgtest::ReadFile(name)); }
  std::vector<std::string> Messages() const {
    return msg::ParseMsgBlock(msg::ReadMessageBlock(path_), path_).MsgList;
  }
  msgtest::ToolRun Convert(const std::string& to, const std::string& input) {
    Write("stdin", input);
    return RunTool("convert --to " + to, In("stdin"));
  }

  msgtest::TempDir dir_;
  std::string path_;
  Bytes original_;
};

// 網 範 勝 have no display code in the table (??); 妳 and 牠 the table reads as 奶 and
// 他. The reading mode shows each right, in every command that shows text.
TEST_F(ReadingTool, ShowsTheGamesTextSimplifiedWhereTheTableHasNothing) {
  Make({Big5("網路範例勝利"), Big5("妳和牠") + "\r\nA"});
  const auto dump = RunTool("dump " + ShellQuote(path_));
  ASSERT_EQ(dump.exitCode, 0) << dump.err;
  const nlohmann::json items = nlohmann::json::parse(dump.out);
  EXPECT_EQ(items[0]["text"], "网路范例胜利");
  EXPECT_EQ(items[1]["text"], "妳和牠\r\nA");
  EXPECT_EQ(dump.err, "");
  const auto table = RunTool("dump --table " + ShellQuote(path_));
  EXPECT_EQ(nlohmann::json::parse(table.out)[0]["text"], "??路??例??利");

  for (const std::string format : {"po", "csv", "json"}) {
    const std::string out = In("out." + format);
    const auto run = RunTool("export " + ShellQuote(path_) + " -o " + ShellQuote(out));
    ASSERT_EQ(run.exitCode, 0) << format << run.err;
    const std::string written = Read(out);
    EXPECT_NE(written.find("网路范例胜利"), std::string::npos) << format;
    EXPECT_NE(written.find("妳和牠"), std::string::npos) << format;
    // Nothing shows as ??, so PO needs no comment of the bytes.
    EXPECT_EQ(written.find("#. hex"), std::string::npos) << format;
  }
  const auto convert = Convert("display", Big5("網路範例勝利，妳和牠"));
  ASSERT_EQ(convert.exitCode, 0) << convert.err;
  EXPECT_EQ(convert.out, "网路范例胜利，妳和牠");  // UTF-8
}

// Typed text is made traditional with its words (后来 is 後來, 着急 著急), in Taiwan's
// forms, whatever brings it: import, check, convert. Untouched characters keep their
// bytes: 髮 shows as 发 and stays 髮 beside a typed 发, which becomes 發.
TEST_F(ReadingTool, SavesTypedTextAsTheTraditionalTextOfItsWords) {
  const std::string typed = "网络与机体，后来着急了";
  const std::string saved = Big5("網絡與機體，後來著急了");
  Make({"x", Big5("頭髮")});
  Write("in.json", R"([{"id": 0, "text": ")" + typed + R"("}, {"id": 1, "text": "头发发"}])");
  const auto check = RunTool("check " + ShellQuote(path_) + " " + ShellQuote(In("in.json")));
  EXPECT_EQ(check.exitCode, 0) << check.out;
  const auto run = RunTool("import " + ShellQuote(path_) + " " + ShellQuote(In("in.json")));
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(Messages(), (std::vector<std::string>{saved, Big5("頭髮發")}));

  const auto convert = Convert("game", typed + "\n" + typed);
  ASSERT_EQ(convert.exitCode, 0) << convert.err;
  EXPECT_EQ(convert.out, saved + "\n" + saved);
}

// A typed character saved as its traditional form is no loss, though that form reads
// back as itself (着 is saved as 著, which t2s keeps): import and check say nothing of
// it. A character left out of the game's text (a zero-width space) is a loss, and is
// told.
TEST_F(ReadingTool, WarnsOnlyOfARealLoss) {
  Make({"x", "y"});
  Write("in.json", R"([{"id": 0, "text": "看着他着急了"}, {"id": 1, "text": "好\u200b了"}])");
  const auto check = RunTool("check " + ShellQuote(path_) + " " + ShellQuote(In("in.json")));
  const auto run = RunTool("import " + ShellQuote(path_) + " " + ShellQuote(In("in.json")));
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(Messages(), (std::vector<std::string>{Big5("看著他著急了"), Big5("好了")}));
  ErrorDetails lost = ErrorDetails().Path(In("in.json")).Position(2).Number(1);
  lost.characters.push_back({2, "\u200b", 0x200B, true, "了"});
  EXPECT_EQ(run.err, Printed(MsgError(ErrorKind::StoredAsOther, lost)));
  EXPECT_EQ(check.out.find("着"), std::string::npos) << check.out;
  EXPECT_NE(check.out.find("200B"), std::string::npos) << check.out;
}

// A character Big5 cannot hold is refused by name and place, and nothing is written:
// not the message file, not convert's output, even when the character comes after
// more text than convert takes at a time.
TEST_F(ReadingTool, RefusesWhatBig5CannotHoldNamingItsPlace) {
  Make({"a", "b"});
  Write("in.json", R"([{"id": 1, "text": "好é"}])");
  const auto run = RunTool("import " + ShellQuote(path_) + " " + ShellQuote(In("in.json")));
  EXPECT_EQ(run.exitCode, 1);
  ErrorDetails accent;
  accent.characters.push_back({2, "é", 0xE9, true});
  EXPECT_EQ(run.err,
            Printed(MsgError(ErrorKind::ImportEntryRefused,
                             ErrorDetails().Path(In("in.json")).Position(1).Number(1).Text(path_),
                             MsgError(ErrorKind::SaveRefused, accent))));
  EXPECT_EQ(msgtest::ReadFile(path_), original_);
  EXPECT_FALSE(fs::exists(path_ + ".bak"));

  std::string head;
  while (head.size() < 100'000) head += "网络与机体\n";
  const size_t before = head.size() / 16 * 6;  // six characters in each 16 bytes
  for (const std::string& body : {head + "好😀", std::string("好😀") + head}) {
    const auto convert = Convert("game", body);
    EXPECT_EQ(convert.exitCode, 1);
    EXPECT_EQ(convert.out, "");
    ErrorDetails emoji;
    emoji.characters.push_back({(body[0] == '\xE5' ? 0 : before) + 2, "😀", 0x1F600, true});
    EXPECT_EQ(convert.err, Printed(MsgError(ErrorKind::SaveRefused, emoji)));
  }
}

// convert takes its input a piece at a time; where a piece ends, at a line break, at a
// one-byte character or between two-byte ones, the output is what each part gives.
TEST_F(ReadingTool, ConvertOfALongTextIsTheSumOfItsParts) {
  struct Case {
    const char* name;
    std::string unit;  // UTF-8
  };
  const Case cases[] = {
      {"lines", "網路範例勝利\n"},
      {"no line break", "網路範例勝利A"},
      {"two-byte characters only", "網路範例勝利"},
  };
  for (const Case& c : cases) {
    std::string game, shown;
    const std::string unitGame = Big5(c.unit);
    const auto display = Convert("display", unitGame);
    for (size_t n = 0; game.size() < 150'000; ++n) {
      game += unitGame;
      shown += display.out;
    }
    const auto whole = Convert("display", game + std::string(1, '\0') + "ignored");
    EXPECT_EQ(whole.exitCode, 0) << c.name << whole.err;
    EXPECT_TRUE(whole.out == shown) << c.name;
    const auto back = Convert("game", whole.out);
    EXPECT_EQ(back.exitCode, 0) << c.name << back.err;
    EXPECT_TRUE(back.out == game) << c.name;
  }
}

// Exports record the mode they were made in; an import, a check or an update in
// another mode is refused in one sentence that names the option, and writes nothing.
TEST_F(ReadingTool, AFileExportedInAnotherModeIsToldTheOption) {
  Make({Big5("網路"), "b"});
  struct Case {
    const char* exportFlag;
    const char* importFlag;
    msg::DisplayMode made, used;
  };
  const Case cases[] = {
      {" --table", "", msg::DisplayMode::Table, msg::DisplayMode::Reading},
      {" --full", " --table", msg::DisplayMode::Full, msg::DisplayMode::Table},
      {"", " --full", msg::DisplayMode::Reading, msg::DisplayMode::Full},
  };
  for (const Case& c : cases) {
    for (const std::string format : {"po", "json"}) {
      const std::string out = In("made." + format);
      ASSERT_EQ(RunTool("export" + std::string(c.exportFlag) + " " + ShellQuote(path_) + " -o " +
                        ShellQuote(out))
                    .exitCode,
                0);
      const std::string name = c.made == msg::DisplayMode::Table  ? "table"
                               : c.made == msg::DisplayMode::Full ? "full"
                                                                  : "reading";
      const std::string recorded = format == "json" ? "\"X-Msgtool-Display\": \"" + name + "\""
                                                    : "\"X-Msgtool-Display: " + name + "\\n\"";
      EXPECT_NE(Read(out).find(recorded), std::string::npos) << format << name;
      const MsgError refusal(ErrorKind::OtherDisplayMode, ErrorDetails()
                                                              .Path(out)
                                                              .Have(static_cast<uint64_t>(c.made))
                                                              .Need(static_cast<uint64_t>(c.used)));
      std::vector<std::string> commands = {"import", "check"};
      if (format == "po") commands.push_back("update");
      for (const std::string& command : commands) {
        const std::string args = command == "update" ? ShellQuote(out) + " " + ShellQuote(path_) +
                                                           " -o " + ShellQuote(In("new.po"))
                                                     : ShellQuote(path_) + " " + ShellQuote(out);
        const auto run = RunTool(command + c.importFlag + " " + args);
        EXPECT_EQ(run.exitCode, 1) << command << c.importFlag << format;
        EXPECT_EQ(run.err, Printed(refusal)) << command << c.importFlag << format << run.out;
      }
      EXPECT_EQ(msgtest::ReadFile(path_), original_);
      EXPECT_FALSE(fs::exists(path_ + ".bak"));
      EXPECT_FALSE(fs::exists(In("new.po")));
      // In its own mode, it imports unchanged.
      const auto same = RunTool("import" + std::string(c.exportFlag) + " " + ShellQuote(path_) +
                                " " + ShellQuote(out));
      EXPECT_EQ(same.exitCode, 0) << same.err;
      EXPECT_EQ(msgtest::ReadFile(path_), original_);
    }
  }
}

// CSV records no mode: an entry whose source is the message's text in another mode is
// told that mode's option, never refused with a bare character.
TEST_F(ReadingTool, ACsvSourceOfAnotherModeIsToldTheOption) {
  Make({Big5("網路"), "b"});
  for (const char* flag : {" --table", ""}) {
    const auto run = RunTool("export" + std::string(flag) + " " + ShellQuote(path_) + " -o " +
                             ShellQuote(In("made.csv")));
    ASSERT_EQ(run.exitCode, 0) << run.err;
    std::string csv = Read(In("made.csv"));
    const size_t at = csv.find(",\"b\",");
    ASSERT_NE(at, std::string::npos) << csv;
    csv.replace(at, 5, ",\"B\",");
    Write("made.csv", csv);
    const bool table = flag[0] != '\0';
    const auto refused = RunTool(std::string("import") + (table ? "" : " --table") + " " +
                                 ShellQuote(path_) + " " + ShellQuote(In("made.csv")));
    EXPECT_EQ(refused.exitCode, 1);
    ErrorDetails d = ErrorDetails()
                         .Path(In("made.csv"))
                         .Have(static_cast<uint64_t>(table ? msg::DisplayMode::Reading
                                                           : msg::DisplayMode::Table));
    d.entries = {{2, 1, 0, table ? "??路" : "网路", table ? "网路" : "??路",
                  static_cast<int>(table ? msg::DisplayMode::Table : msg::DisplayMode::Reading)}};
    EXPECT_EQ(refused.err, Printed(MsgError(ErrorKind::SourceMismatch, d))) << flag;
    EXPECT_EQ(msgtest::ReadFile(path_), original_);
    const auto right = RunTool("import" + std::string(flag) + " " + ShellQuote(path_) + " " +
                               ShellQuote(In("made.csv")));
    ASSERT_EQ(right.exitCode, 0) << right.err;
    EXPECT_EQ(Messages()[1], "B");
    msgtest::WriteFile(path_, original_);
  }
}

// A build without the reading mode: each command that shows or takes text says to use
// --table, before it reads or writes anything; with --table, and in commands that
// convert no text, all is as before.
TEST(ReadingToolUnavailable, SaysToUseTheTable) {
  if (msg::ReadingConversion::Available()) GTEST_SKIP() << "this build has the reading mode";
  msgtest::TempDir dir;
  const std::string path = dir.File("game.msg");
  const Bytes original = msgtest::StoredFile({"a"});
  msgtest::WriteFile(path, original);
  msgtest::WriteFile(dir.File("in.json"), Bytes{'[', ']'});
  const std::string file = ShellQuote(path), in = ShellQuote(dir.File("in.json"));
  const std::string said =
      Printed(MsgError(ErrorKind::ReadingUnavailable, ErrorDetails().Text("--table")));
  for (const std::string& args :
       {"dump " + file, "export " + file + " --format po", "import " + file + " " + in,
        "check " + file + " " + in, std::string("convert --to game")}) {
    const auto run = msgtest::RunToolAsGiven(args);
    EXPECT_EQ(run.exitCode, 1) << args;
    EXPECT_EQ(run.err, said) << args;
    EXPECT_EQ(run.out, "") << args;
    const auto table =
        RunTool(args.substr(0, args.find(' ')) + " --table" + args.substr(args.find(' ')));
    EXPECT_EQ(table.exitCode, 0) << args << table.err;
  }
  EXPECT_EQ(RunTool("info " + file).exitCode, 0);
  EXPECT_EQ(msgtest::ReadFile(path), original);
}

}  // namespace
