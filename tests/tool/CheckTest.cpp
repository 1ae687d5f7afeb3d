// msgtool check prints every verdict that import would give, refusals and warnings
// alike, all in one run, and writes nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "msgcore/edit/ImportConversion.h"
#include "msgcore/error/MsgError.h"
#include "msgcore/format/MsgBlock.h"
#include "msgcore/format/MsgFile.h"
#include "support/MsgFixtures.h"
#include "support/RunTool.h"

using msg::ErrorDetails;
using msg::ErrorKind;
using msg::MsgError;
using msgtest::Bytes;
using msgtest::RunTool;
using msgtest::ShellQuote;
namespace fs = std::filesystem;

namespace {

// Check's verdicts are expected on standard output as the bare sentence and a line feed; the
// import tests below compare standard error with msgtest::Printed instead.
std::string Line(const MsgError& e) { return msg::ErrorSentence(e) + "\n"; }

TEST(Check, EveryVerdictIsPrintedAndNothingWritten) {
  msgtest::TempDir dir;
  const std::string path = dir.File("game.msg");
  const Bytes original = msgtest::StoredFile({"a", "b", "c", "d", "e", "f"});
  msgtest::WriteFile(path, original);
  const std::string in = dir.File("in.json");
  // Seven entries meet six messages. Id 9 is past the end, id 0 holds an emoji, and ids 1 and 2
  // name a source that is not the stored text: four refusals. Ids 3 and 4 earn a warning each. Id
  // 5 names its stored text "f" as source and gets no verdict, but still counts among the 7.
  const std::string json =
      R"([{"id": 9, "text": "x"}, {"id": 0, "text": "a😀", "source": "a"},)"
      R"( {"id": 1, "text": "B", "source": "old"}, {"id": 2, "text": "C", "source": "older"},)"
      R"( {"id": 3, "text": "divisé"}, {"id": 4, "text": "\u0001x"},)"
      R"( {"id": 5, "text": "f2", "source": "f"}])";
  msgtest::WriteFile(in, Bytes(json.begin(), json.end()));
  const auto run = RunTool("check --table " + ShellQuote(path) + " " + ShellQuote(in));
  EXPECT_EQ(run.exitCode, 1);
  // The place counts entries from 1 in file order, while ids count messages from 0, so the two
  // differ: id 3 stands at place 5.
  const auto entry = [&](size_t place, int id) {
    return ErrorDetails().Path(in).Position(place).Number(id).Text(path);
  };
  ErrorDetails emoji;
  // Character positions count from 1 and by character, not by UTF-8 byte: the emoji is 2nd in its
  // text, and the é of "divisé" below is 6th.
  emoji.characters.push_back({2, "😀", 0x1F600, false});
  ErrorDetails accent = entry(5, 3);
  accent.characters.push_back({6, "é", 0xE9, true, "e"});
  ErrorDetails control = entry(6, 4);
  control.characters.push_back({1, "", 1, false});
  ErrorDetails sources = ErrorDetails().Path(in);
  // Both mismatches share one error: places 3 and 4, ids 1 and 2, each with the source the JSON
  // gives and then the text stored in the message file.
  sources.entries = {{0, 3, 1, "old", "b", -1}, {0, 4, 2, "older", "c", -1}};
  // The order matters, as the whole output is compared. Entry verdicts follow the file, refusals
  // and warnings mixed, and the source mismatches come after them in one sentence, though their
  // entries stand before the two warned of.
  const std::string expected =
      Line(MsgError(
          ErrorKind::ImportEntryRefused, entry(1, 9),
          MsgError(ErrorKind::NoSuchMessage, ErrorDetails().Path(path).Number(9).Have(6)))) +
      Line(MsgError(ErrorKind::ImportEntryRefused, entry(2, 0),
                    MsgError(ErrorKind::SaveRefused, emoji))) +
      Line(MsgError(ErrorKind::StoredAsOther, accent)) +
      Line(MsgError(ErrorKind::ControlCharacter, control)) +
      Line(MsgError(ErrorKind::SourceMismatch, sources)) + "检查了 7 条：4 条不能导入，2 条警告；" +
      path + " 没有改动\n";
  EXPECT_EQ(run.out, expected);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(msgtest::ReadFile(path), original);
  EXPECT_FALSE(fs::exists(path + ".bak"));
}

// A JSON file is judged as it is read; a pipe is read whole first. Both say the same,
// and a fault of the file anywhere in it is said alone, before the mode it records and
// before a message file that cannot be read.
TEST(Check, AFileReadAsItIsJudgedSaysWhatAWholeReadSays) {
#ifdef _WIN32
  GTEST_SKIP() << "makes a named pipe with mkfifo";
#else
  msgtest::TempDir dir;
  const std::string path = dir.File("game.msg");
  msgtest::WriteFile(path, msgtest::StoredFile({"a", "b", "c"}));
  // Left without brackets, so that each case can put entries before or after these and close the
  // array itself, or break it.
  const std::string verdicts =
      R"({"id": 9, "text": "x"}, {"id": 0, "text": "\u0001a"}, {"id": 1, "text": "B", "source": "old"},)"
      R"( {"id": 2, "text": "c😀"})";
  // Opens the array and ends in a comma: a case that uses it must add at least one entry and the
  // closing bracket.
  const std::string otherMode =
      R"([{"id": 0, "text": "a", "X-Msgtool-Display": "full", "X-Msgtool-Block-Digest128": "00"},)";
  struct Case {
    const char* name;
    std::string json;
    // When false, the run names none.msg, which is never created.
    bool messageFile;
  };
  // The faults stand last, after entries that already deserve verdicts. A reader that judges as it
  // goes has met those by then, and must still report the fault alone. The faults differ in kind:
  // an entry without text, an entry that is a number, and broken JSON syntax.
  const Case cases[] = {
      {"verdicts", "[" + verdicts + "]", true},
      {"fault at the end", "[" + verdicts + R"(, {"id": 2}])", true},
      {"other block",
       R"([{"id": 0, "text": "a", "X-Msgtool-Block-Digest128": "00"},)" + verdicts + "]", true},
      {"other mode", otherMode + verdicts + "]", true},
      {"other mode, then a fault", otherMode + verdicts + ", 7]", true},
      {"no message file", "[" + verdicts + "]", false},
      {"no message file, a fault", "[" + verdicts + ", {]", false},
  };
  for (const Case& c : cases) {
    // The same name for both, a pipe and then a file, so that the messages match.
    const std::string in = dir.File("in.json");
    const std::string content = dir.File("content");
    msgtest::WriteFile(content, Bytes(c.json.begin(), c.json.end()));
    const std::string args = "check --table " +
                             ShellQuote(c.messageFile ? path : dir.File("none.msg")) + " " +
                             ShellQuote(in);
    // The previous case leaves a regular file under this name, and mkfifo fails on a name that
    // exists. In the first case there is nothing to remove, which is no error.
    fs::remove(in);
    ASSERT_EQ(std::system(("mkfifo " + ShellQuote(in)).c_str()), 0);
    // Opening a named pipe for writing blocks until a reader opens it, so cat has to run in the
    // background; in the foreground it would wait for a tool that never starts.
    const auto whole =
        RunTool(args, "", "cat " + ShellQuote(content) + " >" + ShellQuote(in) + " & ");
    // The pipe must go first: copy_file refuses a target that already exists.
    fs::remove(in);
    fs::copy_file(content, in);
    const auto streamed = RunTool(args);
    // The two runs are compared with each other, not with fixed sentences, so this test holds
    // whatever the wording is.
    EXPECT_EQ(streamed.exitCode, whole.exitCode) << c.name;
    EXPECT_EQ(streamed.out, whole.out) << c.name;
    EXPECT_EQ(streamed.err, whole.err) << c.name;
    // Two silent runs would also be equal; this keeps the comparison from passing on nothing.
    EXPECT_NE(whole.out + whole.err, "") << c.name;
  }
#endif
}

// Nothing to refuse: the warnings alone, exit 0, and the file as it was.
TEST(Check, WarningsAloneExitZero) {
  msgtest::TempDir dir;
  const std::string path = dir.File("game.msg");
  const Bytes original = msgtest::StoredFile({"a", "b"});
  msgtest::WriteFile(path, original);
  const std::string in = dir.File("in.csv");
  // Both sources match the stored texts, so the é is the only thing to report.
  const std::string csv = "id,text,source\r\n0,café,a\r\n1,b,b\r\n";
  msgtest::WriteFile(in, Bytes(csv.begin(), csv.end()));
  const auto run = RunTool("check --table " + ShellQuote(path) + " " + ShellQuote(in));
  EXPECT_EQ(run.exitCode, 0) << run.err;
  ErrorDetails accent = ErrorDetails().Path(in).Line(2).Position(1).Number(0);
  accent.characters.push_back({4, "é", 0xE9, true, "e"});
  EXPECT_EQ(run.out, Line(MsgError(ErrorKind::StoredAsOther, accent)) +
                         "检查了 2 条：0 条不能导入，1 条警告；" + path + " 没有改动\n");
  EXPECT_EQ(msgtest::ReadFile(path), original);
}

// Import, when it refuses, says every entry's refusal as check does, not only the
// first: the others first, then the one that stopped it. A JSON file is read again as a
// stream, a PO file whole: the same list.
TEST(Check, ImportSaysEveryRefusalAtOnce) {
  msgtest::TempDir dir;
  const std::string path = dir.File("game.msg");
  const Bytes original = msgtest::StoredFile({"a", "b", "c"});
  msgtest::WriteFile(path, original);
  std::string po = "msgid \"\"\nmsgstr \"Content-Type: text/plain; charset=UTF-8\\n\"\n";
  std::string json = "[";
  for (const std::string id : {"0", "1", "2"}) {
    // The msgid has to be the stored text, or a source mismatch would be reported too: id "2"
    // gives 'a' + 2, which is "c".
    po += "\nmsgctxt \"" + id + "\"\nmsgid \"" +
          std::string(1, static_cast<char>('a' + id[0] - '0')) + "\"\nmsgstr \"x😀\"\n";
    json += std::string(id == "0" ? "" : ",") + R"({"id": )" + id + R"(, "text": "x😀"})";
  }
  json += "]";
  for (const auto& [name, content] : {std::pair{"in.po", po}, std::pair{"in.json", json}}) {
    const std::string in = dir.File(name);
    msgtest::WriteFile(in, Bytes(content.begin(), content.end()));
    const auto run = RunTool("import --table " + ShellQuote(path) + " " + ShellQuote(in));
    EXPECT_EQ(run.exitCode, 1) << name;
    ErrorDetails emoji;
    emoji.characters.push_back({2, "😀", 0x1F600, false});
    // Ids run from 0 in file order, so the id is the place less one: place 2 is id 1.
    const auto refused = [&](size_t place) {
      return msgtest::Printed(MsgError(ErrorKind::ImportEntryRefused,
                                       ErrorDetails()
                                           .Path(in)
                                           .Position(place)
                                           .Number(static_cast<int64_t>(place) - 1)
                                           .Text(path),
                                       MsgError(ErrorKind::SaveRefused, emoji)));
    };
    // The entry at place 1 stopped the import, so its refusal comes last, after those of places 2
    // and 3.
    EXPECT_EQ(run.err, refused(2) + refused(3) + refused(1)) << name;
    // The second format imports into the same message file, so it too relies on the first having
    // changed nothing.
    EXPECT_EQ(msgtest::ReadFile(path), original) << name;
  }
}

// Import applies a text whose characters the game keeps as others, and warns of each
// with its place: a text typed on after the message's own, and one typed anew.
TEST(Check, ImportWarnsOfCharactersKeptAsOthers) {
  msgtest::TempDir dir;
  const std::string path = dir.File("game.msg");
  // "divisé" begins with the stored "d" and goes on from it, while "xé" shares no beginning with
  // "abc".
  msgtest::WriteFile(path, msgtest::StoredFile({"d", "abc"}));
  const std::string in = dir.File("in.json");
  const std::string json = R"([{"id": 0, "text": "divisé"}, {"id": 1, "text": "xé"}])";
  msgtest::WriteFile(in, Bytes(json.begin(), json.end()));
  const auto run = RunTool("import --table " + ShellQuote(path) + " " + ShellQuote(in));
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const auto warning = [&](size_t place, int id, size_t position) {
    ErrorDetails d = ErrorDetails().Path(in).Position(place).Number(id);
    d.characters.push_back({position, "é", 0xE9, true, "e"});
    return msgtest::Printed(MsgError(ErrorKind::StoredAsOther, d));
  };
  // Positions count from the start of the whole new text, not from the part added: the é is 6th in
  // "divisé", though 5th in what follows the stored "d".
  EXPECT_EQ(run.err, warning(1, 0, 6) + warning(2, 1, 2));
  const msg::MsgBlock block = msg::ParseMsgBlock(msg::ReadMessageBlock(path), path);
  EXPECT_EQ(block.MsgList, (std::vector<std::string>{"divise", "xe"}));
}

// Past the listed warnings, the rest are still counted, in one line that says how many.
TEST(Check, ImportCountsTheWarningsItDoesNotList) {
  msgtest::TempDir dir;
  const std::string path = dir.File("game.msg");
  // Taken from the constant, so the test still goes three past the limit if the limit changes.
  const size_t listed = msg::ImportConversion::kListedWarnings;
  const size_t count = listed + 3;
  msgtest::WriteFile(path, msgtest::StoredFile(std::vector<std::string>(count, "a")));
  std::string json = "[";
  for (size_t id = 0; id < count; ++id) {
    json += (id ? ", " : "") + std::string(R"({"id": )") + std::to_string(id) + R"(, "text": "é"})";
  }
  json += "]";
  const std::string in = dir.File("in.json");
  msgtest::WriteFile(in, Bytes(json.begin(), json.end()));
  const auto run = RunTool("import --table " + ShellQuote(path) + " " + ShellQuote(in));
  ASSERT_EQ(run.exitCode, 0) << run.err;
  ErrorDetails more = ErrorDetails().Path(in);
  more.more = 3;
  const std::string last = msgtest::Printed(MsgError(ErrorKind::MoreStoredAsOther, more));
  ASSERT_TRUE(run.err.ends_with(last)) << run.err;
  // One line for each listed warning and one for the total. The check above fixes only the end of
  // the output; this one shows that nothing more was printed.
  EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), static_cast<long>(listed + 1));
  const msg::MsgBlock block = msg::ParseMsgBlock(msg::ReadMessageBlock(path), path);
  // The limit is on what is printed, not on what is imported: the three messages without a warning
  // of their own are changed as well.
  EXPECT_EQ(block.MsgList, std::vector<std::string>(count, "e"));
}

}  // namespace
