// Export and import files larger than the pieces they are written and read in: the
// pieces join to what one piece would give, and a refusal past the first piece names
// the line it has in the whole file.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "msgcore/error/MsgError.h"
#include "msgtool/CsvFile.h"
#include "msgtool/PoFile.h"
#include "support/MsgFixtures.h"
#include "support/RunTool.h"

using msg::ErrorDetails;
using msg::ErrorKind;
using msg::MsgError;
using msgtest::RunTool;
using msgtest::ShellQuote;
using namespace std::string_literals;

namespace {

// Texts of about 1 KB, each with a line break and, in CSV, quotes to double: 3,000 of
// them make several pieces of every reader and writer.
std::vector<std::string> LongTexts(size_t count) {
  std::vector<std::string> texts;
  for (size_t k = 0; k < count; ++k) {
    std::string text = "text " + std::to_string(k) + " \"q\"\r\n";
    while (text.size() < 1000 + k % 97) text += "abcdefghij";
    texts.push_back(text);
  }
  return texts;
}

class LargeExchange : public ::testing::Test {
 protected:
  void SetUp() override { msgtest::WriteFile(path_, msgtest::StoredFile(texts_)); }
  std::string In(const std::string& name) const { return dir_.File(name); }
  std::string Exported(const std::string& format) const {
    const auto run =
        RunTool("export " + ShellQuote(path_) + " -o " + ShellQuote(In("x." + format)));
    EXPECT_EQ(run.exitCode, 0) << run.err;
    return msgtest::Str(msgtest::ReadFile(In("x." + format)));
  }
  // The text as export shows it: every line break one LF.
  std::string Shown(size_t k) const {
    std::string text = texts_[k];
    text.erase(text.find('\r'), 1);
    return text;
  }

  msgtest::TempDir dir_;
  std::string path_ = dir_.File("game.msg");
  std::vector<std::string> texts_ = LongTexts(3000);
};

TEST_F(LargeExchange, PoPartsJoinToOneFileOfEveryEntry) {
  const std::string po = Exported("po");
  // One header, then each entry after one blank line.
  size_t blocks = 0;
  for (size_t at = 0; at != std::string::npos; at = po.find("\n\n", at + 1)) ++blocks;
  EXPECT_EQ(blocks, 1 + texts_.size());
  const msgtool::PoCatalog catalog = msgtool::ReadPoCatalog(In("x.po"));
  ASSERT_EQ(catalog.entries.size(), texts_.size());
  for (size_t k = 0; k < texts_.size(); ++k) {
    EXPECT_EQ(catalog.entries[k].number, static_cast<int>(k));
    ASSERT_EQ(catalog.entries[k].source, Shown(k)) << k;
  }
}

// A write that fails part of the way, after the first mebibytes went to the temporary
// file, leaves the file that was there as it was, and no temporary file.
TEST_F(LargeExchange, AnExportThatFailsPartWayLeavesNoFile) {
#ifdef _WIN32
  GTEST_SKIP() << "no file-size limit to set for a process on Windows";
#else
  for (const std::string format : {"po", "csv", "json"}) {
    const std::string out = In("old." + format);
    msgtest::WriteFile(out, {'o', 'l', 'd'});
    const auto run =
        RunTool("export " + ShellQuote(path_) + " -o " + ShellQuote(out), "", "ulimit -f 2048; ");
    EXPECT_EQ(run.exitCode, 1) << format << " (-1: ended by a signal)";
    EXPECT_EQ(run.err, msgtest::Printed(MsgError(ErrorKind::WriteFailed,
                                                 ErrorDetails().Path(out).System(EFBIG))))
        << format;
    EXPECT_EQ(msgtest::ReadFile(out), (msgtest::Bytes{'o', 'l', 'd'})) << format;
  }
  for (const auto& entry : std::filesystem::directory_iterator(dir_.path())) {
    EXPECT_EQ(entry.path().filename().string().find(".msgedit-"), std::string::npos)
        << entry.path();
  }
#endif
}

TEST_F(LargeExchange, CsvRowsAcrossPiecesReadWhole) {
  Exported("csv");
  const msgtool::ReplacementList rows = msgtool::ReadCsv(In("x.csv"));
  ASSERT_EQ(rows.items.size(), texts_.size());
  size_t line = 2;
  for (size_t k = 0; k < texts_.size(); ++k) {
    EXPECT_EQ(rows.items[k].id, static_cast<int>(k));
    EXPECT_EQ(rows.items[k].line, line) << k;
    ASSERT_EQ(rows.items[k].text, Shown(k)) << k;
    ASSERT_EQ(rows.items[k].source, Shown(k)) << k;
    line += 3;  // each text's line break shows in both cells
  }
}

// The faults of a file past its first pieces, in the order a read of the whole file
// gives them: its bytes, then its syntax, then its rows.
TEST_F(LargeExchange, RefusalsPastTheFirstPieceNameTheirLine) {
  std::vector<std::string> lines = {"id,text"};
  for (size_t k = 0; k < 8000; ++k)
    lines.push_back(std::to_string(k % 3000) + ",\"row of 40 bytes or so ........\"");
  const auto with = [&](std::vector<std::pair<size_t, std::string>> changes) {
    std::vector<std::string> changed = lines;
    for (const auto& [line, text] : changes) changed[line - 1] = text;
    std::string csv;
    for (const std::string& l : changed) csv += l + "\r\n";
    return csv;
  };
  const std::string in = In("in.csv");
  const auto notUtf8 = [&](size_t line) {
    return MsgError(ErrorKind::CsvNotUtf8, ErrorDetails().Path(in).Line(line));
  };
  const auto invalid = [&](size_t line) {
    return MsgError(ErrorKind::CsvInvalid, ErrorDetails().Path(in).Line(line).Text("7,a\"b\""));
  };
  const auto malformed = [&](size_t line) {
    return MsgError(ErrorKind::CsvRowMalformed, ErrorDetails().Path(in).Line(line).Have(1));
  };
  const struct {
    std::string content;
    MsgError error;
  } cases[] = {
      {with({{7001, "7,\"\xC4\xE3\""}}), notUtf8(7001)},
      {with({{7001, "7,a\"b\""}}), invalid(7001)},
      {with({{20, "7"}, {7001, "7,a\"b\""}, {7900, "7,\"\xC4\xE3\""}}), notUtf8(7900)},
      {with({{20, "7"}, {7001, "7,a\"b\""}}), invalid(7001)},
      {with({{7001, "7"}}), malformed(7001)},
  };
  for (const auto& c : cases) {
    msgtest::WriteFile(in, msgtest::Bytes(c.content.begin(), c.content.end()));
    try {
      msgtool::ReadCsv(in);
      ADD_FAILURE() << "read: " << c.error.what();
    } catch (const MsgError& e) {
      EXPECT_EQ(std::string(e.what()), std::string(c.error.what()));
    }
  }
  // A PO goes to its reader in parts: a fault in a later part names its line in the
  // file, and comes before a fault of an entry in an earlier part.
  const std::string header = "msgid \"\"\nmsgstr \"Content-Type: text/plain; charset=UTF-8\\n\"\n";
  std::string po = header + "\n#: x\nmsgid \"a\"\nmsgstr \"b\"\n";  // no number: refused
  for (size_t k = 0; po.size() < (5u << 20); ++k) {
    po += "\nmsgctxt \"" + std::to_string(k) + "\"\nmsgid \"" + std::string(2000, 'b') +
          "\"\nmsgstr \"c\"\n";
  }
  const auto line = [](const std::string& text) {
    return static_cast<size_t>(std::count(text.begin(), text.end(), '\n')) + 1;
  };
  const std::vector<std::pair<std::string, MsgError>> poCases = {
      {po + "\nmsgid \"z\"\nmsgstr \"a\0b\"\n"s,
       MsgError(ErrorKind::PoZeroByte, ErrorDetails().Path(In("in.po")).Line(line(po) + 2))},
      {po + "\nmsgid \"z\nmsgstr \"a\"\n",
       MsgError(ErrorKind::PoInvalid,
                ErrorDetails().Path(In("in.po")).Line(line(po) + 2).Text("msgstr \"a\""))},
      {po,
       MsgError(ErrorKind::ImportIdInvalid, ErrorDetails().Path(In("in.po")).Position(1).Text(""))},
  };
  for (const auto& [content, error] : poCases) {
    msgtest::WriteFile(In("in.po"), msgtest::Bytes(content.begin(), content.end()));
    try {
      msgtool::ReadPo(In("in.po"));
      ADD_FAILURE() << "read: " << error.what();
    } catch (const MsgError& e) {
      EXPECT_EQ(std::string(e.what()), std::string(error.what()));
    }
  }
}

// Every entry of a PO read in parts, in order, with its place among the entries.
TEST_F(LargeExchange, PoReadInPartsGivesEveryEntry) {
  // Translations as long as the texts: a file of about 7 MB, read in several parts.
  std::string po = Exported("po") + "\n";
  const std::string translated = "msgstr \"" + std::string(1200, 't') + "\"";
  for (size_t at = 0; (at = po.find("msgstr \"\"\n\n", at)) != std::string::npos;
       at += translated.size())
    po.replace(at, 9, translated);
  ASSERT_GT(po.size(), 6u << 20);
  msgtest::WriteFile(In("t.po"), msgtest::Bytes(po.begin(), po.end()));
  const msgtool::ReplacementList read = msgtool::ReadPo(In("t.po"));
  ASSERT_EQ(read.items.size(), texts_.size());
  ASSERT_TRUE(read.origin);
  EXPECT_EQ(read.origin->messages, texts_.size());
  for (size_t k = 0; k < texts_.size(); ++k) {
    EXPECT_EQ(read.items[k].id, static_cast<int>(k));
    EXPECT_EQ(read.items[k].entry, k + 1);
    ASSERT_EQ(read.items[k].source, Shown(k)) << k;
  }
}

}  // namespace
