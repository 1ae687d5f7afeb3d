// msgtool import checks each entry's source against the message's text as shown now:
// a translation made from other texts (an older file, another file, a source that a
// spreadsheet changed) is refused entry by entry, all of them at once, with the file
// untouched; --force applies it, and an entry without a source is applied as before.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "msgcore/edit/ImportConversion.h"
#include "msgcore/edit/ShownMessage.h"
#include "msgcore/error/MsgError.h"
#include "msgcore/format/MsgBlock.h"
#include "msgcore/format/MsgFile.h"
#include "msgcore/text/Jislib.h"
#include "msgcore/text/ReadingConversion.h"
#include "support/MsgFixtures.h"
#include "support/RunTool.h"

using msg::ErrorDetails;
using msg::ErrorKind;
using msg::MsgError;
using msg::RefusedEntry;
using msgtest::Bytes;
using msgtest::Printed;
using msgtest::RunTool;
using msgtest::ShellQuote;
namespace fs = std::filesystem;

namespace {

std::vector<std::string> Numbered(size_t count) {
  std::vector<std::string> texts;
  for (size_t k = 0; k < count; ++k) texts.push_back("line " + std::to_string(k));
  return texts;
}

// A game character that the code table shows otherwise than full display does.
std::string ShownOtherwiseInFull() {
  const msg::TJisTable tables;
  msg::ConversionCache cache;
  for (unsigned code = 0xA140; code <= 0xF9FE; ++code) {
    const std::string c{static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)};
    if (msg::ShownMessage::FromGame(c, msg::DisplayMode::Table, cache).Text() !=
        msg::ShownMessage::FromGame(c, msg::DisplayMode::Full, cache).Text()) {
      return c;
    }
  }
  return {};
}

class SourceCheck : public ::testing::Test {
 protected:
  void Make(const std::vector<std::string>& texts, const std::string& name = "game.msg") {
    path_ = dir_.File(name);
    const Bytes block = msg::BuildMsgBlock(texts);
    const auto size = static_cast<uint32_t>(block.size());
    msgtest::WriteFile(path_, msgtest::BuildMsgFile(msgtest::TestDict(), size, size, block));
  }
  std::string In(const std::string& name) const { return dir_.File(name); }
  void Write(const std::string& name, const std::string& text) const {
    msgtest::WriteFile(In(name), Bytes(text.begin(), text.end()));
  }
  std::string Read(const std::string& name) const { return msgtest::Str(msgtest::ReadFile(name)); }
  msgtest::ToolRun Import(const std::string& name, const std::string& extra = "") const {
    return RunTool("import " + ShellQuote(path_) + " " + ShellQuote(In(name)) + extra);
  }
  std::vector<std::string> Messages() const {
    const msg::MsgBlock block = msg::ParseMsgBlock(msg::ReadMessageBlock(path_), path_);
    return {block.MsgList.begin(), block.MsgList.end()};
  }
  // The PO export of the file now, every msgstr filled with "zh " and the msgid.
  std::string TranslatedPo() const {
    const auto run = RunTool("export " + ShellQuote(path_) + " --format po");
    EXPECT_EQ(run.exitCode, 0) << run.err;
    std::string po;
    std::string lastId;
    for (size_t at = 0; at < run.out.size();) {
      const size_t end = run.out.find('\n', at);
      const std::string line = run.out.substr(at, end - at);
      at = end + 1;
      if (line.starts_with("msgid \"")) lastId = line.substr(7, line.size() - 8);
      if (line == "msgstr \"\"" && !lastId.empty()) {
        po += "msgstr \"zh " + lastId + "\"\n";
        continue;
      }
      po += line + "\n";
    }
    return po;
  }
  // Refusal of `count` entries, the first ListedSources of them named.
  MsgError Mismatch(const std::string& in, std::vector<RefusedEntry> entries, size_t more = 0,
                    msg::DisplayMode mode = msg::DisplayMode::Reading) const {
    ErrorDetails d = ErrorDetails().Path(In(in)).Have(static_cast<uint64_t>(mode));
    d.entries = std::move(entries);
    d.more = more;
    return MsgError(ErrorKind::SourceMismatch, d);
  }

  // The note that `in` records another block of game.msg than it holds.
  std::string OtherBlock(const std::string& in) const {
    return Printed(
        MsgError(ErrorKind::FromOtherBlock, ErrorDetails().Path(In(in)).Text("game.msg")));
  }

  msgtest::TempDir dir_;
  std::string path_;
};

// The old PO after a message was inserted at 3: the entries past it were made from
// other messages, and are all named; the entries before it would have been right.
TEST_F(SourceCheck, OldPoAfterAnInsertedMessageIsRefusedThenForced) {
  std::vector<std::string> texts = Numbered(8);
  Make(texts);
  const std::string po = TranslatedPo();
  texts.insert(texts.begin() + 3, "inserted");
  texts.pop_back();
  Make(texts);
  Write("old.po", po);
  const Bytes before = msgtest::ReadFile(path_);

  const auto refused = Import("old.po");
  EXPECT_EQ(refused.exitCode, 1);
  std::vector<RefusedEntry> wrong;
  for (int id = 3; id < 8; ++id) {
    wrong.push_back({0, static_cast<size_t>(id) + 1, id, "line " + std::to_string(id),
                     texts[static_cast<size_t>(id)], -1});
  }
  EXPECT_EQ(refused.err, OtherBlock("old.po") + Printed(Mismatch("old.po", wrong)));
  EXPECT_EQ(msgtest::ReadFile(path_), before);
  EXPECT_FALSE(fs::exists(path_ + ".bak"));

  const auto forced = Import("old.po", " --force");
  ASSERT_EQ(forced.exitCode, 0) << forced.err;
  EXPECT_EQ(Messages()[3], "zh line 3");
  EXPECT_EQ(Messages()[7], "zh line 7");
}

// Another file altogether: every entry is named, up to the cap, and the rest counted.
TEST_F(SourceCheck, PoOfAnotherFileListsTheFirstEntriesAndCountsTheRest) {
  const size_t count = msg::ImportConversion::kListedSources + 5;
  std::vector<std::string> others;
  for (size_t k = 0; k < count; ++k) others.push_back("other " + std::to_string(k));
  Make(others);
  Write("other.po", TranslatedPo());
  Make(Numbered(count));
  const Bytes before = msgtest::ReadFile(path_);

  const auto refused = Import("other.po");
  EXPECT_EQ(refused.exitCode, 1);
  std::vector<RefusedEntry> listed;
  for (size_t k = 0; k < msg::ImportConversion::kListedSources; ++k) {
    listed.push_back(
        {0, k + 1, static_cast<int64_t>(k), others[k], "line " + std::to_string(k), -1});
  }
  EXPECT_EQ(refused.err, OtherBlock("other.po") + Printed(Mismatch("other.po", listed, 5)));
  EXPECT_EQ(msgtest::ReadFile(path_), before);
  ASSERT_EQ(Import("other.po", " --force").exitCode, 0);
  EXPECT_EQ(Messages()[0], "zh other 0");
}

// A spreadsheet read 0012 as the number 12 and wrote it back so: the source column
// shows the damage. A row with an empty source, or a file without the column, is
// applied as before.
TEST_F(SourceCheck, CsvSourceChangedBySpreadsheetIsRefused) {
  Make({"0012", "1e5", "plain"});
  Write("sheet.csv", "\xEF\xBB\xBFid,text,source\r\n0,12,12\r\n1,100000,1e5\r\n2,new,\r\n");
  const Bytes before = msgtest::ReadFile(path_);
  const auto refused = Import("sheet.csv");
  EXPECT_EQ(refused.exitCode, 1);
  EXPECT_EQ(refused.err, Printed(Mismatch("sheet.csv", {{2, 1, 0, "12", "0012", -1}})));
  EXPECT_EQ(msgtest::ReadFile(path_), before);

  ASSERT_EQ(Import("sheet.csv", " --force").exitCode, 0);
  EXPECT_EQ(Messages(), (std::vector<std::string>{"12", "100000", "new"}));
  Write("bare.csv", "id,text\r\n0,twelve\r\n");
  ASSERT_EQ(Import("bare.csv").exitCode, 0);
  EXPECT_EQ(Messages()[0], "twelve");
}

// Line breaks are compared as lines, whatever their bytes; a JSON source that holds
// escapes is read as the plain one is; an item without a source is applied.
TEST_F(SourceCheck, JsonSourcesAreComparedLineByLine) {
  Make({"one\ntwo", "three", "four"});
  Write("ok.json",
        R"([{"id": 0, "text": "1\n2", "source": "one\r\ntwo"}, {"id": 1, "text": "3"}])");
  const auto ok = Import("ok.json");
  ASSERT_EQ(ok.exitCode, 0) << ok.err;
  EXPECT_EQ(Messages(), (std::vector<std::string>{"1\n2", "3", "four"}));

  const Bytes before = msgtest::ReadFile(path_);
  Write(
      "bad.json",
      R"([{"id": 0, "source": "one\ntwo", "text": "x"}, {"id": 2, "source": "for", "text": "4"}])");
  const auto bad = Import("bad.json");
  EXPECT_EQ(bad.exitCode, 1);
  EXPECT_EQ(bad.err, Printed(Mismatch("bad.json", {{0, 1, 0, "one\ntwo", "1\n2", -1},
                                                   {0, 2, 2, "for", "four", -1}})));
  EXPECT_EQ(msgtest::ReadFile(path_), before);
}

// An export made in full display and imported in table display (or the other way
// round) is refused with the mode that would match.
TEST_F(SourceCheck, ExportInTheOtherModeNamesTheMode) {
  const std::string c = ShownOtherwiseInFull();
  ASSERT_FALSE(c.empty()) << "no character shows otherwise in full display";
  Make({"a" + c, "b"});
  const auto exported =
      RunTool("export " + ShellQuote(path_) + " --full -o " + ShellQuote(In("full.csv")));
  ASSERT_EQ(exported.exitCode, 0) << exported.err;
  msg::ConversionCache cache;
  const msg::TJisTable tables;
  const std::string full =
      msg::ShownMessage::FromGame("a" + c, msg::DisplayMode::Full, cache).Text();
  const std::string table =
      msg::ShownMessage::FromGame("a" + c, msg::DisplayMode::Table, cache).Text();
  std::string csv = Read(In("full.csv"));
  const size_t at = csv.find("\"b\"");
  ASSERT_NE(at, std::string::npos);
  csv.replace(at, 3, "\"B\"");
  const size_t first = csv.find("\"" + full + "\"");
  ASSERT_NE(first, std::string::npos);
  csv.replace(first, full.size() + 2, "\"A\"");
  Write("full.csv", csv);

  const auto refused = Import("full.csv", " --table");
  EXPECT_EQ(refused.exitCode, 1);
  EXPECT_EQ(refused.err,
            Printed(Mismatch("full.csv", {{2, 1, 0, full, table, 1}}, 0, msg::DisplayMode::Table)));
  const auto right = Import("full.csv", " --full");
  ASSERT_EQ(right.exitCode, 0) << right.err;
  EXPECT_EQ(Messages(), (std::vector<std::string>{"A", "B"}));
}

// A PO of another file, with another name and count, most of whose sources differ:
// refused as a whole, in one sentence; forced, it is applied all the same. The note
// on the block comes first; a JSON export says as much as a PO.
TEST_F(SourceCheck, FromAnotherFileIsRefusedAsAWhole) {
  std::vector<std::string> others = {"x 0", "x 1", "x 2", "x 3", "line 4"};
  for (const std::string format : {"po", "json"}) {
    Make(others, "other.msg");
    const std::string in = "other." + format;
    if (format == "po") {
      Write(in, TranslatedPo());
    } else {
      const auto exported = RunTool("export " + ShellQuote(path_) + " -o " + ShellQuote(In(in)));
      ASSERT_EQ(exported.exitCode, 0) << exported.err;
    }
    Make(Numbered(6));
    const Bytes before = msgtest::ReadFile(path_);

    const auto refused = Import(in);
    EXPECT_EQ(refused.exitCode, 1) << format;
    const std::string note =
        Printed(MsgError(ErrorKind::FromOtherBlock, ErrorDetails().Path(In(in)).Text("other.msg")));
    EXPECT_EQ(refused.err,
              note + Printed(MsgError(
                         ErrorKind::FromAnotherFile,
                         ErrorDetails().Path(In(in)).Text("other.msg").Have(5).Need(6).Offset(4))))
        << format;
    EXPECT_EQ(msgtest::ReadFile(path_), before) << format;
    // Changed texts, so that the forced import has something to write.
    std::string text = Read(In(in));
    for (size_t at = 0; (at = text.find("\"x ", at)) != std::string::npos;)
      text.replace(at, 3, "\"y ");
    Write(in, text);
    ASSERT_EQ(Import(in, " --force").exitCode, 0) << format;
    EXPECT_EQ(Messages()[0], format == "json" ? "y 0" : "zh x 0") << format;
  }
}

// The PO header names the file, its count, its block's hash and the display mode; a
// fresh export of the file itself imports with no note.
TEST_F(SourceCheck, PoHeaderRecordsTheFileAndAFreshExportImportsSilently) {
  Make(Numbered(3));
  const std::string po = TranslatedPo();
  const std::string display = msg::ReadingConversion::Available() ? "reading" : "table";
  for (const std::string& field :
       {std::string("X-Msgtool-File: game.msg\\n"), std::string("X-Msgtool-Messages: 3\\n"),
        "X-Msgtool-Display: " + display + "\\n"}) {
    EXPECT_NE(po.find(field), std::string::npos) << field << po;
  }
  const std::string key = "X-Msgtool-Block-Digest128: ";
  const size_t hash = po.find(key);
  ASSERT_NE(hash, std::string::npos) << po;
  EXPECT_EQ(po.substr(hash + key.size() + 32, 3), "\\n\"") << po;
  Write("fresh.po", po);
  const auto run = Import("fresh.po");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(Messages()[2], "zh line 2");
}

// An export made before the hash's function changed carries the old key, whose value no
// block of today can match: it is not compared, and no note says the file differs. A
// hash under today's key that differs still gets the note.
TEST_F(SourceCheck, AHashUnderTheOldKeyIsNotCompared) {
  Make(Numbered(3));
  const std::string po = TranslatedPo();
  const std::string key = "X-Msgtool-Block-Digest128: ";
  const size_t hash = po.find(key) + key.size();
  std::string old = po;
  old.replace(hash - key.size(), key.size() + 32, "X-Msgtool-Block-FNV1a64: 0123456789abcdef");
  std::string other = po;
  other.replace(hash, 32, std::string(32, '0'));
  Write("old.po", old);
  Write("other.po", other);
  const auto check = [&](const std::string& name) {
    return RunTool("check " + ShellQuote(path_) + " " + ShellQuote(In(name))).out;
  };
  const auto note = [&](const std::string& name) {
    return std::string(
        MsgError(ErrorKind::FromOtherBlock, ErrorDetails().Path(In(name)).Text("game.msg")).what());
  };
  EXPECT_EQ(check("old.po").find(note("old.po")), std::string::npos) << check("old.po");
  EXPECT_EQ(check("other.po").find(note("other.po")), 0u) << check("other.po");
  const auto run = Import("old.po");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(Messages()[1], "zh line 1");
}

// gettext's msgcat rewrites the PO as gettext's tools do: its header fields and msgids
// pass through, so the old PO is still refused, entry by entry.
TEST_F(SourceCheck, PoRewrittenByMsgcatIsStillChecked) {
#ifdef _WIN32
  GTEST_SKIP() << "gettext's msgcat runs on Linux only";
#else
  std::vector<std::string> texts = Numbered(4);
  Make(texts);
  Write("old.po", TranslatedPo());
  texts.insert(texts.begin() + 2, "inserted");
  texts.pop_back();
  Make(texts);
  const std::string command =
      "msgcat --no-wrap -o " + ShellQuote(In("cat.po")) + " " + ShellQuote(In("old.po")) + " 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  const Bytes before = msgtest::ReadFile(path_);
  const auto refused = Import("cat.po");
  EXPECT_EQ(refused.exitCode, 1);
  EXPECT_EQ(refused.err, OtherBlock("cat.po") +
                             Printed(Mismatch("cat.po", {{0, 3, 2, "line 2", "inserted", -1},
                                                         {0, 4, 3, "line 3", "line 2", -1}})));
  EXPECT_EQ(msgtest::ReadFile(path_), before);
#endif
}

}  // namespace
