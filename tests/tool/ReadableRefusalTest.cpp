// The PO and CSV files that other programs save are read where they can be (a byte-order
// mark, a msgctxt dropped for a reference), and refused otherwise in msgtool's own
// words, naming the file, the line and how to save it instead.
#include <gtest/gtest.h>

#include "msgcore/error/MsgError.h"
#include "msgcore/format/MsgBlock.h"
#include "msgcore/format/MsgFile.h"
#include "msgtool/ExchangeText.h"
#include "support/MsgFixtures.h"
#include "support/RunTool.h"

using msg::ErrorDetails;
using msg::ErrorKind;
using msg::MsgError;
using msgtest::Printed;
using msgtest::RunTool;
using msgtest::ShellQuote;
using namespace std::string_literals;

namespace {

const std::string kHeader = "msgid \"\"\nmsgstr \"Content-Type: text/plain; charset=UTF-8\\n\"\n\n";

// Every test starts with a message file holding a and b, imports a file written beside it, and
// looks at what the disk holds afterwards.
class ReadableRefusal : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = dir_.File("game.msg");
    msgtest::WriteFile(path_, original_);
  }
  // The content is copied by its length, not up to a zero byte, so the UTF-16 cases reach the disk
  // whole.
  std::string Write(const std::string& name, const std::string& content) {
    msgtest::WriteFile(dir_.File(name), msgtest::Bytes(content.begin(), content.end()));
    return dir_.File(name);
  }
  msgtest::ToolRun Import(const std::string& in) {
    return RunTool("import " + ShellQuote(path_) + " " + ShellQuote(in));
  }
  // Reads the file anew each time, so it gives what import wrote and not what the test remembers.
  std::vector<std::string> Messages() const {
    return msg::ParseMsgBlock(msg::ReadMessageBlock(path_), path_).MsgList;
  }

  msgtest::TempDir dir_;
  std::string path_;
  // Serves both as the starting file and as what a refused import must leave, byte for byte.
  const msgtest::Bytes original_ = msgtest::StoredFile({"a", "b"});
};

// Both files give c for message 1 with the msgid b, which is that message's text, so a and c are
// expected.
TEST_F(ReadableRefusal, OtherProgramsFormsAreRead) {
  const std::pair<std::string, std::string> read[] = {
      // Notepad's byte-order mark before a PO file.
      {"bom.po", "\xEF\xBB\xBF" + kHeader + "msgctxt \"1\"\nmsgid \"b\"\nmsgstr \"c\"\n"},
      // A converter that dropped msgctxt kept the reference export writes.
      {"ref.po", kHeader + "#: 1\nmsgid \"b\"\nmsgstr \"c\"\n"},
  };
  for (const auto& [name, content] : read) {
    // The case before has turned b into c, and the next msgid would no longer match the message,
    // so the file is put back first.
    msgtest::WriteFile(path_, original_);
    auto run = Import(Write(name, content));
    ASSERT_EQ(run.exitCode, 0) << name << run.err;
    EXPECT_EQ(Messages(), (std::vector<std::string>{"a", "c"})) << name;
  }
}

TEST_F(ReadableRefusal, EachRefusalNamesTheLineAndTheFix) {
  // The s suffix makes a string of the literal's full length; without it the text would end at the
  // first zero byte.
  const std::string utf16 = "\xFF\xFEi\0d\0,\0t\0e\0x\0t\0"s;
  const struct {
    std::string name;
    std::string content;
    // Holds no path, since the temporary directory is known only once the test runs; the loop
    // fills it in.
    ErrorDetails details;
    ErrorKind kind;
  } cases[] = {
      {"semicolon.csv", "\xEF\xBB\xBFid;text;source\r\n0;x;a\r\n", ErrorDetails().Line(1).Text(";"),
       ErrorKind::CsvSeparator},
      {"tab.csv", "id\ttext\n0\tx\n", ErrorDetails().Line(1).Text("\t"), ErrorKind::CsvSeparator},
      {"utf16.csv", utf16, ErrorDetails().Line(1).Text("UTF-16LE"), ErrorKind::CsvNotUtf8},
      {"utf16be.csv", "\0i\0d\0,\0t"s, ErrorDetails().Line(1).Text("UTF-16BE"),
       ErrorKind::CsvNotUtf8},
      {"gbk.csv", "id,text\r\n0,ok\r\n1,\xC4\xE3\xBA\xC3\r\n", ErrorDetails().Line(3),
       ErrorKind::CsvNotUtf8},
      {"utf16.po", "\xFF\xFEm\0s\0g\0"s, ErrorDetails().Text("UTF-16LE"), ErrorKind::PoNotUtf8},
      // The line as it stands, never the library's words.
      {"quote.csv", "id,text\r\n0,a\"b\"\r\n", ErrorDetails().Line(2).Text("0,a\"b\""),
       ErrorKind::CsvInvalid},
      {"open.csv", "id,text\r\n0,\"open\r\n1,x\r\n", ErrorDetails().Line(2).Text("0,\"open"),
       ErrorKind::CsvInvalid},
      {"string.po", kHeader + "msgctxt \"0\"\nmsgid \"a\nmsgstr \"b\"\n",
       ErrorDetails().Line(6).Text("msgstr \"b\""), ErrorKind::PoInvalid},
      // Two references: no number to take.
      {"refs.po", kHeader + "#: 0 1\nmsgid \"b\"\nmsgstr \"c\"\n", ErrorDetails().Position(1),
       ErrorKind::ImportIdInvalid},
  };
  for (const auto& c : cases) {
    const std::string in = Write(c.name, c.content);
    auto run = Import(in);
    EXPECT_EQ(run.exitCode, 1) << c.name;
    ErrorDetails expected = c.details;
    expected.path = in;
    // The whole error output is compared, so a further note or a library's own message beside the
    // refusal would fail the case.
    EXPECT_EQ(run.err, Printed(MsgError(c.kind, expected))) << c.name;
    // As each refusal must leave the file alone, the loop does not write it again between cases.
    EXPECT_EQ(msgtest::ReadFile(path_), original_) << c.name;
  }
}

// Lines count from 1 and lose their line break, CR included; a line past the end is empty. Each
// byte that is not UTF-8 becomes its own replacement character, so C4 E3 gives two. Of 60
// characters the first 40 are shown with an ellipsis, while exactly 40 stay as they are.
TEST(ShownLine, IsTheLineCutAndReadable) {
  const std::string long60(60, 'x');
  const struct {
    std::string content;
    size_t line;
    std::string shown;
  } cases[] = {
      {"one\r\ntwo\r\n", 2, "two"},
      {"one", 2, ""},
      {"a\xC4\xE3z\n", 1, "a\xEF\xBF\xBD\xEF\xBF\xBDz"},
      {long60, 1, std::string(40, 'x') + "…"},
      {std::string(40, 'x'), 1, std::string(40, 'x')},
  };
  for (const auto& c : cases)
    EXPECT_EQ(msgtool::ShownLine(c.content, c.line), c.shown) << c.content;
}

}  // namespace
