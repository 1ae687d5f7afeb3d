// msgtool export and import in PO, CSV and JSON: what is exported and imported back
// unchanged leaves the message file byte for byte as it was, lossy and unreadable
// characters included; gettext's and Translate Toolkit's tools take our PO files; and
// every refusal leaves the file untouched and prints the sentence of its kind.
#include <gtest/gtest.h>

#include <cerrno>

#include <cstdio>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <tuple>

#ifndef _WIN32
#include <sys/wait.h>
#endif

#include "msgcore/edit/ShownMessage.h"
#include "msgcore/error/MsgError.h"
#include "msgcore/format/MsgFile.h"
#include "msgcore/report/ErrorText.h"
#include "msgcore/text/Jislib.h"
#include "msgcore/text/ReadingConversion.h"
#include "support/MsgFixtures.h"
#include "support/RunTool.h"
#include "support/SampleText.h"

using msg::ErrorDetails;
using msg::ErrorKind;
using msg::MsgError;
using msgtest::Bytes;
using msgtest::Printed;
using msgtest::RunTool;
using msgtest::ShellQuote;
namespace fs = std::filesystem;

namespace {

// Runs a shell command; its exit code and what it printed on stdout and stderr.
#ifdef _WIN32
// gettext's tools are the build machine's: the tests that run them are Linux-only.
std::pair<int, std::string> Shell(const std::string&) { return {-1, ""}; }
#else
std::pair<int, std::string> Shell(const std::string& command) {
  std::string output;
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (pipe == nullptr) return {-1, ""};
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
  const int status = pclose(pipe);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
}
#endif

void WriteText(const std::string& path, const std::string& text) {
  msgtest::WriteFile(path, Bytes(text.begin(), text.end()));
}

// The first game character that shows as the filler's "??".
std::string FillerCharacter() {
  const msg::TJisTable tables;
  msg::ConversionCache cache;
  for (unsigned code = 0xA140; code <= 0xF9FE; ++code) {
    const std::string c{static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)};
    if (msg::ShownMessage::FromGame(c, msg::DisplayMode::Table, cache).FillerCount() == 1) return c;
  }
  return {};
}

const std::string kHair = "\xBE\x76";        // 髮, shown as 发 (as 發 is)
const std::string kUnreadable = "\xA4\x0A";  // a lead byte taking a line feed: U+FFFD

// Messages that every format must carry through unchanged: lossy characters, the
// filler, unreadable codes, every kind of line break, the characters that PO and CSV
// quote or escape, and texts that are empty or only spaces.
std::vector<std::string> HardTexts() {
  const std::string filler = FillerCharacter();
  EXPECT_EQ(filler.size(), 2u) << "the code table has no character shown as ??";
  std::vector<std::string> texts = msgtest::SampleText(12).Messages(40, 120);
  const std::string extras[] = {
      kHair + "\xB5\x6F" + filler + "??",
      "a\r\nb\nc\rd\n\re",
      kUnreadable + "x" + filler,
      "comma, \"quote\" \\back\tslash #hash",
      "",
      "  spaces around  ",
      "\n",
      "\x01\x1B control",
      "ends on a lead byte \xC1",
  };
  for (size_t i = 0; i < texts.size(); ++i) texts[i] += extras[i % std::size(extras)];
  texts.insert(texts.end(), std::begin(extras), std::end(extras));
  return texts;
}

class Exchange : public ::testing::Test {
 protected:
  // Stored as extract leaves a file: no end marker after the block.
  void SetUp() override {
    path_ = dir_.File("game.msg");
    const Bytes block = msg::BuildMsgBlock(HardTexts());
    const auto size = static_cast<uint32_t>(block.size());
    original_ = msgtest::BuildMsgFile(msgtest::TestDict(), size, size, block);
    msgtest::WriteFile(path_, original_);
  }
  std::string In(const std::string& name) const { return dir_.File(name); }
  msgtest::ToolRun Export(const std::string& format, const std::string& out,
                          const std::string& extra = "") {
    return RunTool("export " + ShellQuote(path_) + " --format " + format + " -o " +
                   ShellQuote(out) + extra);
  }
  msgtest::ToolRun Import(const std::string& in, const std::string& extra = "") {
    return RunTool("import " + ShellQuote(path_) + " " + ShellQuote(in) + extra);
  }
  std::string Read(const std::string& path) const { return msgtest::Str(msgtest::ReadFile(path)); }

  msgtest::TempDir dir_;
  std::string path_;
  Bytes original_;
};

TEST_F(Exchange, EachFormatImportsBackByteForByte) {
#ifdef _WIN32
  GTEST_SKIP() << "gettext's msgen runs on Linux only";
#endif
  // PO: msgen copies every msgid into its msgstr, so every entry is imported.
  ASSERT_EQ(Export("po", In("out.po")).exitCode, 0);
  const auto [msgen, msgenSays] =
      Shell("msgen -o " + ShellQuote(In("full.po")) + " " + ShellQuote(In("out.po")));
  ASSERT_EQ(msgen, 0) << msgenSays;
  // CSV and JSON: the texts as exported.
  ASSERT_EQ(Export("csv", In("out.csv")).exitCode, 0);
  ASSERT_EQ(Export("json", In("out.json")).exitCode, 0);

  // Every message but the empty one, whose empty msgstr or CSV text says
  // "untranslated", and is counted as skipped.
  const size_t count = HardTexts().size();
  const std::string emptySkipped = "，跳过 1 条：空 1 条";
  const std::tuple<const char*, size_t, std::string> imports[] = {
      {"full.po", count - 1, emptySkipped},
      {"out.csv", count - 1, emptySkipped},
      {"out.json", count, ""}};
  for (const auto& [in, imported, skipped] : imports) {
    auto run = Import(In(in));
    ASSERT_EQ(run.exitCode, 0) << in << ": " << run.err;
    EXPECT_EQ(run.out, "已导入 " + std::to_string(imported) + " 条消息（改动 0 条" + skipped +
                           "），" + path_ + " 没有改动\n")
        << in;
    EXPECT_EQ(msgtest::ReadFile(path_), original_) << in;
    EXPECT_FALSE(fs::exists(path_ + ".bak")) << in;
  }
  // Entries left untranslated change nothing.
  auto untranslated = Import(In("out.po"));
  ASSERT_EQ(untranslated.exitCode, 0) << untranslated.err;
  EXPECT_NE(untranslated.out.find("已导入 0 条消息"), std::string::npos) << untranslated.out;
  EXPECT_EQ(msgtest::ReadFile(path_), original_);
}

TEST_F(Exchange, PoEntriesCarryNumberTextAndTheBytesOfLossyTexts) {
  // The table shows 勝 as ??: the entry's comment gives its bytes.
  ASSERT_EQ(Export("po", In("out.po"), " --table").exitCode, 0);
  const std::string po = Read(In("out.po"));
  EXPECT_NE(po.find("\"Content-Type: text/plain; charset=UTF-8\\n\""), std::string::npos);
  EXPECT_NE(po.find("\"Language: zh_CN\\n\""), std::string::npos);
  EXPECT_NE(po.find("\"X-Generator: msgtool " MSG_VERSION "\\n\""), std::string::npos);

  const std::vector<std::string> texts = HardTexts();
  const size_t lossy = texts.size() - 9, plain = texts.size() - 6;  // extras[0] and [3]
  const std::string lossyEntry = "#: " + std::to_string(lossy) + "\nmsgctxt \"" +
                                 std::to_string(lossy) + "\"\nmsgid \"发发????\"\n";
  const size_t at = po.find(lossyEntry);
  ASSERT_NE(at, std::string::npos) << po.substr(po.size() - 800);
  EXPECT_EQ(po.rfind("#. hex: ", at), po.rfind("\n\n", at) + 2);  // the entry's own comment
  const std::string plainEntry = "\n\n#: " + std::to_string(plain) + "\nmsgctxt \"" +
                                 std::to_string(plain) +
                                 "\"\nmsgid \"comma, \\\"quote\\\" \\\\back\\tslash #hash\"\n";
  EXPECT_NE(po.find(plainEntry), std::string::npos);
  // Lines break as PO's continuation lines, with no CR escapes.
  EXPECT_NE(po.find("msgid \"\"\n\"a\\n\"\n\"b\\n\"\n\"c\\n\"\n\"d\\n\"\n\"\\n\"\n\"e\"\n"),
            std::string::npos);
  EXPECT_EQ(po.find("\\r"), std::string::npos);

#ifndef _WIN32
  // gettext itself accepts the file without a word.
  const auto [code, said] = Shell("msgfmt --check -o /dev/null " + ShellQuote(In("out.po")));
  EXPECT_EQ(code, 0);
  EXPECT_EQ(said, "");
#endif
}

// Translate Toolkit's spreadsheet round trip drops msgctxt; the references keep each
// row with its entry even where texts repeat.
TEST_F(Exchange, PoEditedThroughTranslateToolkitImports) {
#ifdef _WIN32
  GTEST_SKIP() << "Translate Toolkit's po2csv and csv2po run on Linux only";
#endif
  ASSERT_EQ(Export("po", In("out.po")).exitCode, 0);
  auto [code, said] = Shell("po2csv " + ShellQuote(In("out.po")) + " " + ShellQuote(In("tt.csv")));
  ASSERT_EQ(code, 0) << said;
  // Two messages translated, one of them into two lines around the line feed that was
  // its whole text; the other rows stay untranslated. (A target copied from its source
  // would not do: po2csv escapes backslashes in the source, csv2po takes the target as
  // it stands.)
  const size_t count = HardTexts().size();
  const std::string first = "0", lines = std::to_string(count - 3);
  std::tie(code, said) = Shell(
      "/usr/bin/python3 -c '\n"
      "import csv, sys\n"
      "rows = list(csv.reader(open(sys.argv[1], newline=\"\", encoding=\"utf-8\")))\n"
      "for row in rows[1:]:\n"
      "    row[2] = {sys.argv[2]: \"新的\", sys.argv[3]: \"一\\n二\"}.get(row[0], \"\")\n"
      "csv.writer(open(sys.argv[1], \"w\", newline=\"\", encoding=\"utf-8\")).writerows(rows)\n"
      "' " +
      ShellQuote(In("tt.csv")) + " " + first + " " + lines);
  ASSERT_EQ(code, 0) << said;
  std::tie(code, said) = Shell("csv2po -t " + ShellQuote(In("out.po")) + " " +
                               ShellQuote(In("tt.csv")) + " " + ShellQuote(In("tt.po")));
  ASSERT_EQ(code, 0) << said;

  auto run = Import(In("tt.po"));
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const std::string untouched = std::to_string(count - 2);
  EXPECT_NE(run.out.find("已导入 2 条消息（改动 2 条，跳过 " + untouched + " 条：空 " + untouched +
                         " 条）"),
            std::string::npos)
      << run.out;
  std::vector<std::string> expected = HardTexts();
  expected[0] = "\xB7\x73\xAA\xBA";            // 新的
  expected[count - 3] = "\xA4\x40\n\xA4\x47";  // 一, the line feed that was there, 二
  const msg::MsgBlock block = msg::ParseMsgBlock(msg::ReadMessageBlock(path_), path_);
  EXPECT_EQ(block.MsgList, expected);
}

TEST_F(Exchange, CsvQuotesEveryTextAndImportsWhatSpreadsheetsWrite) {
  ASSERT_EQ(Export("csv", In("out.csv")).exitCode, 0);
  const std::string csv = Read(In("out.csv"));
  EXPECT_EQ(csv.substr(0, 19), "\xEF\xBB\xBFid,text,source\r\n");
  const std::string id = std::to_string(HardTexts().size() - 6);
  EXPECT_NE(csv.find("\r\n" + id + ",\"comma, \"\"quote\"\" \\back\tslash #hash\",\"comma, "),
            std::string::npos);

  // A spreadsheet's own save: no byte-order mark, no source column, unquoted fields,
  // LF row ends, a line feed typed inside a quoted cell; spaces belong to the text.
  WriteText(In("sheet.csv"), "id,text\n0,  举 \n" + id + ",\"a\nb\"\n");
  auto run = Import(In("sheet.csv"));
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const msg::MsgBlock block = msg::ParseMsgBlock(msg::ReadMessageBlock(path_), path_);
  EXPECT_EQ(block.MsgList[0], "  \xC1\x7C ");
  EXPECT_EQ(block.MsgList[std::stoul(id)], "a\r\nb");
}

TEST_F(Exchange, ExportToStandardOutputAndFormatFromTheName) {
  auto json = RunTool("export " + ShellQuote(path_) + " --format json");
  ASSERT_EQ(json.exitCode, 0) << json.err;
  // Dump's items, each with the text it was made from as its source, the first with
  // the file it was made from.
  nlohmann::json dumped = nlohmann::json::parse(RunTool("dump " + ShellQuote(path_)).out);
  for (auto& item : dumped) item["source"] = item["text"];
  dumped[0]["X-Msgtool-File"] = "game.msg";
  dumped[0]["X-Msgtool-Messages"] = std::to_string(dumped.size());
  dumped[0]["X-Msgtool-Block-Digest128"] =
      nlohmann::json::parse(json.out)[0]["X-Msgtool-Block-Digest128"];
  dumped[0]["X-Msgtool-Display"] = msg::ReadingConversion::Available() ? "reading" : "table";
  EXPECT_EQ(nlohmann::json::parse(json.out), dumped);
  ASSERT_EQ(RunTool("export " + ShellQuote(path_) + " -o " + ShellQuote(In("x.CSV"))).exitCode, 0);
  EXPECT_EQ(Read(In("x.CSV")).substr(0, 3), "\xEF\xBB\xBF");
  // A name that says nothing needs --format; so does standard output.
  WriteText(In("t.txt"), "id,text\n0,x\n");
  ASSERT_EQ(Import(In("t.txt"), " --format csv").exitCode, 0);
  const std::pair<std::string, std::string> unnamed[] = {
      {"import " + ShellQuote(path_) + " " + ShellQuote(In("t.txt")), In("t.txt")},
      {"export " + ShellQuote(path_), ""},
  };
  for (const auto& [args, named] : unnamed) {
    auto run = RunTool(args);
    EXPECT_EQ(run.exitCode, 1) << args;
    EXPECT_EQ(run.err, Printed(MsgError(ErrorKind::FormatUnknown, ErrorDetails().Path(named))));
  }
  // The message file itself is no place for its export.
  const Bytes before = msgtest::ReadFile(path_);
  auto over = RunTool("export " + ShellQuote(path_) + " --format po -o " + ShellQuote(path_));
  EXPECT_EQ(over.exitCode, 1);
  EXPECT_EQ(over.err, Printed(MsgError(ErrorKind::ExportOverSource, ErrorDetails().Path(path_))));
  EXPECT_EQ(msgtest::ReadFile(path_), before);
  // An output that cannot be written is one line naming it, and leaves nothing behind.
  const std::string nowhere = In("missing") + "/out.po";
  auto lost = RunTool("export " + ShellQuote(path_) + " -o " + ShellQuote(nowhere));
  EXPECT_EQ(lost.exitCode, 1);
  EXPECT_EQ(lost.err, Printed(MsgError(ErrorKind::CannotCreateTemp,
                                       ErrorDetails().Path(nowhere).System(ENOENT))));
  EXPECT_FALSE(fs::exists(In("missing")));
}

TEST_F(Exchange, PoRefusesTheContextSeparatorThatCsvAndJsonCarry) {
  const Bytes block = msg::BuildMsgBlock({"a", "\xA5\xD2\x04\xA4\x41"});  // 甲, U+0004, 乙
  const auto size = static_cast<uint32_t>(block.size());
  original_ = msgtest::BuildMsgFile(msgtest::TestDict(), size, size, block);
  msgtest::WriteFile(path_, original_);
  auto po = Export("po", In("out.po"));
  EXPECT_EQ(po.exitCode, 1);
  EXPECT_EQ(po.err,
            Printed(MsgError(ErrorKind::PoCannotHold, ErrorDetails().Number(1).Position(2))));
  EXPECT_FALSE(fs::exists(In("out.po")));
  for (const std::string name : {"out.csv", "out.json"}) {
    ASSERT_EQ(Export(name.substr(4), In(name)).exitCode, 0) << name;
    std::string text = Read(In(name));
    const size_t at = text.find("\xE4\xB9\x99");  // 乙, edited so that the import writes
    ASSERT_NE(at, std::string::npos) << name;
    text.replace(at, 3, "\xE4\xB8\x99");  // 丙
    WriteText(In(name), text);
    auto run = Import(In(name));
    ASSERT_EQ(run.exitCode, 0) << name << run.err;
    EXPECT_EQ(msg::ParseMsgBlock(msg::ReadMessageBlock(path_), path_).MsgList.at(1),
              "\xA5\xD2\x04\xA4\xFE")
        << name;
    msgtest::WriteFile(path_, original_);
  }
}

TEST_F(Exchange, EveryRefusalLeavesTheFileUntouched) {
  fs::remove(path_);
  const Bytes small = msgtest::StoredFile({"a", "b"});
  msgtest::WriteFile(path_, small);
  ErrorDetails emoji;
  emoji.characters.push_back({2, "😀", 0x1F600, false});
  auto entry = [&](const std::string& in, size_t line, size_t place, int id, MsgError cause) {
    return MsgError(ErrorKind::ImportEntryRefused,
                    ErrorDetails().Path(In(in)).Line(line).Position(place).Number(id).Text(path_),
                    cause);
  };
  const std::string header =
      "msgid \"\"\nmsgstr \"Content-Type: text/plain; charset=UTF-8\\n\"\n\n";
  struct Case {
    const char* name;
    std::string file;
    std::string content;
    MsgError expected;
    // Said first: the other entries' refusals.
    std::vector<MsgError> before = {};
  };
  ErrorDetails firstSource = ErrorDetails().Path(In("d.po"));
  firstSource.entries = {{0, 1, 1, "a", "b", -1}};
  const Case cases[] = {
      {"csv without header", "a.csv", "0,x\r\n",
       MsgError(ErrorKind::CsvHeaderMissing, ErrorDetails().Path(In("a.csv")))},
      {"csv row of one field", "b.csv", "id,text\r\n0,x\r\n1\r\n",
       MsgError(ErrorKind::CsvRowMalformed, ErrorDetails().Path(In("b.csv")).Line(3).Have(1))},
      {"csv id not a number", "c.csv", "id,text\r\n0,\"two\nlines\"\r\nx1,y\r\n",
       MsgError(ErrorKind::ImportIdInvalid, ErrorDetails().Path(In("c.csv")).Line(4).Text("x1"))},
      {"csv id past the file", "d.csv", "id,text\r\n7,y\r\n",
       entry("d.csv", 2, 1, 7,
             MsgError(ErrorKind::NoSuchMessage, ErrorDetails().Path(path_).Number(7).Have(2)))},
      {"csv id given twice", "e.csv", "id,text,source\r\n1,\"x\ny\",\r\n0,z,\r\n1,w,\r\n",
       entry("e.csv", 5, 3, 1,
             MsgError(ErrorKind::DuplicateId, ErrorDetails().Line(2).Position(1)))},
      {"csv text refused", "f.csv", "id,text\r\n0,x\r\n1,a😀\r\n",
       entry("f.csv", 3, 2, 1, MsgError(ErrorKind::SaveRefused, emoji))},
      {"po not UTF-8", "a.po",
       "msgid \"\"\nmsgstr \"Content-Type: text/plain; charset=BIG5\\n\"\n\nmsgctxt \"0\"\nmsgid "
       "\"a\"\nmsgstr \"b\"\n",
       MsgError(ErrorKind::PoNotUtf8, ErrorDetails().Path(In("a.po")).Text("BIG5"))},
      {"po msgctxt not a number", "b.po",
       header + "msgctxt \"0\"\nmsgid \"a\"\nmsgstr \"\"\n\nmsgctxt \"65536\"\nmsgid \"b\"\nmsgstr "
                "\"c\"\n",
       MsgError(ErrorKind::ImportIdInvalid,
                ErrorDetails().Path(In("b.po")).Position(2).Text("65536"))},
      {"po without msgctxt", "c.po", header + "msgid \"a\"\nmsgstr \"c\"\n",
       MsgError(ErrorKind::ImportIdInvalid, ErrorDetails().Path(In("c.po")).Position(1))},
      {"po msgctxt given twice",
       "d.po",
       header + "msgctxt \"1\"\nmsgid \"a\"\nmsgstr \"c\"\n\n#, fuzzy\nmsgctxt \"0\"\nmsgid "
                "\"a\"\nmsgstr \"😀\"\n\nmsgctxt \"1\"\nmsgid \"b\"\nmsgstr \"d\"\n",
       entry("d.po", 0, 3, 1, MsgError(ErrorKind::DuplicateId, ErrorDetails().Position(1))),
       {MsgError(ErrorKind::SourceMismatch, firstSource)}},
      {"po text refused", "e.po", header + "msgctxt \"1\"\nmsgid \"b\"\nmsgstr \"a😀\"\n",
       entry("e.po", 0, 1, 1, MsgError(ErrorKind::SaveRefused, emoji))},
  };
  for (const Case& c : cases) {
    WriteText(In(c.file), c.content);
    // The table's words for the emoji: it has no GBK code.
    auto run = Import(In(c.file), " --table");
    EXPECT_EQ(run.exitCode, 1) << c.name;
    std::string said;
    for (const MsgError& e : c.before) said += Printed(e);
    EXPECT_EQ(run.err, said + Printed(c.expected)) << c.name;
    EXPECT_EQ(msgtest::ReadFile(path_), small) << c.name;
    EXPECT_FALSE(fs::exists(path_ + ".bak")) << c.name;
  }

  // Not PO, not CSV: the line, then the library's own words. gettext counts the line
  // after an unterminated string, as msgfmt reports it.
  const std::pair<std::string, MsgError> broken[] = {
      {header + "msgctxt \"0\"\nmsgid \"a\nmsgstr \"b\"\n",
       MsgError(ErrorKind::PoInvalid, ErrorDetails().Path(In("bad.po")).Line(6))},
      {"id,text\r\n0,\"open\r\n1,x\r\n",
       MsgError(ErrorKind::CsvInvalid, ErrorDetails().Path(In("bad.csv")).Line(2))},
      {"id,text\r\n0,a\"b\"\r\n",
       MsgError(ErrorKind::CsvInvalid, ErrorDetails().Path(In("bad.csv")).Line(2))},
  };
  for (const auto& [content, expected] : broken) {
    WriteText(expected.details().path, content);
    auto run = Import(expected.details().path);
    EXPECT_EQ(run.exitCode, 1) << content;
    const std::string ours = Printed(expected);
    EXPECT_EQ(run.err.substr(0, ours.size() - 1), ours.substr(0, ours.size() - 1)) << run.err;
    EXPECT_GT(run.err.size(), ours.size()) << run.err;
    EXPECT_EQ(msgtest::ReadFile(path_), small);
  }
}

}  // namespace

namespace {

// Entries that give no text are counted by why; an empty CSV text means what an empty
// msgstr does (not translated: the message stays); a zero byte in a PO file, which the
// library would end the text at, is refused.
TEST_F(Exchange, SkippedEntriesAreCountedAndZeroBytesRefused) {
  fs::remove(path_);
  msgtest::WriteFile(path_, msgtest::StoredFile({"a", "b", "c", "d"}));
  const std::string header =
      "msgid \"\"\nmsgstr \"Content-Type: text/plain; charset=UTF-8\\n\"\n\n";
  WriteText(In("s.po"), header +
                            "msgctxt \"0\"\nmsgid \"a\"\nmsgstr \"A\"\n\n"
                            "#, fuzzy\nmsgctxt \"1\"\nmsgid \"b\"\nmsgstr \"B\"\n\n"
                            "msgctxt \"2\"\nmsgid \"c\"\nmsgid_plural \"cs\"\n"
                            "msgstr[0] \"C\"\nmsgstr[1] \"Cs\"\n\n"
                            "msgctxt \"3\"\nmsgid \"d\"\nmsgstr \"\"\n\n"
                            "#~ msgctxt \"9\"\n#~ msgid \"gone\"\n#~ msgstr \"G\"\n");
  auto po = Import(In("s.po"));
  ASSERT_EQ(po.exitCode, 0) << po.err;
  EXPECT_EQ(po.out,
            "已导入 1 条消息（改动 1 条，跳过 4 条：模糊 1 条、复数 1 条、过时 1 条、空 1 条）到" +
                path_ + "，原文件保存为" + path_ + ".bak\n");
  WriteText(In("s.csv"), "id,text,source\r\n1,,b\r\n2,C,c\r\n");
  auto csv = Import(In("s.csv"));
  ASSERT_EQ(csv.exitCode, 0) << csv.err;
  EXPECT_NE(csv.out.find("已导入 1 条消息（改动 1 条，跳过 1 条：空 1 条）"), std::string::npos)
      << csv.out;
  const std::vector<std::string> kept = {"A", "b", "C", "d"};
  EXPECT_EQ(msg::ParseMsgBlock(msg::ReadMessageBlock(path_), path_).MsgList, kept);

  const Bytes before = msgtest::ReadFile(path_);
  WriteText(In("zero.po"), header + "msgctxt \"1\"\nmsgid \"b\"\nmsgstr \"kept" +
                               std::string(1, '\0') + "LOST\"\n");
  auto nul = Import(In("zero.po"));
  EXPECT_EQ(nul.exitCode, 1);
  EXPECT_EQ(nul.err,
            Printed(MsgError(ErrorKind::PoZeroByte, ErrorDetails().Path(In("zero.po")).Line(6))));
  EXPECT_EQ(msgtest::ReadFile(path_), before);
}

}  // namespace
