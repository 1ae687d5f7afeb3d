// msgtool update carries each translation to the message of the same text in a new
// version of the file, marks those of changed texts fuzzy with their previous text,
// keeps those of removed texts as obsolete, and writes what a fresh export writes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <regex>

#ifndef _WIN32
#include <sys/wait.h>
#endif

#include "msgcore/error/MsgError.h"
#include "msgtool/CsvFile.h"
#include "msgtool/PoFile.h"
#include "support/MsgFixtures.h"
#include "support/RunTool.h"
#include "support/SampleText.h"

using msg::ErrorDetails;
using msg::ErrorKind;
using msg::MsgError;
using msgtest::Printed;
using msgtest::RunTool;
using msgtest::ShellQuote;
namespace fs = std::filesystem;

namespace {

const std::string kRepeated = "\xAD\xAB\xBD\xC6";  // 重複, the text of two messages

// Texts of a message file: distinct sample texts, with two messages of the same text.
std::vector<std::string> Texts(size_t count) {
  std::vector<std::string> texts = msgtest::SampleText(25).Messages(count, 60);
  for (size_t k = 0; k < texts.size(); ++k) texts[k] += std::to_string(k);
  texts[count / 2 - 7] = texts[count / 2 + 3] = kRepeated;
  return texts;
}

// `po` with every entry's msgstr filled as "译N", N its msgctxt.
std::string Translated(const std::string& po) {
  static const std::regex entry("msgctxt \"([0-9]+)\"\n((?:msgid|\").*\n)+msgstr \"\"\n");
  std::string filled;
  auto at = po.cbegin();
  for (std::sregex_iterator it(po.begin(), po.end(), entry), end; it != end; ++it) {
    filled.append(at, (*it)[0].first);
    const std::string whole = it->str();
    filled += whole.substr(0, whole.size() - 3) + "\"译" + (*it)[1].str() + "\"\n";
    at = (*it)[0].second;
  }
  return filled.append(at, po.cend());
}

// The entries of `po` with every msgstr emptied, the header left out.
std::string Untranslated(const std::string& po) {
  const std::string entries = po.substr(po.find("\n\n"));
  return std::regex_replace(entries, std::regex("msgstr \"[^\"\n]*\""), "msgstr \"\"");
}

std::string Counts(size_t kept, size_t moved, size_t fuzzy, size_t fresh, size_t obsolete) {
  return "保留 " + std::to_string(kept) + " 条，移动 " + std::to_string(moved) + " 条，模糊 " +
         std::to_string(fuzzy) + " 条，新增 " + std::to_string(fresh) + " 条，作废 " +
         std::to_string(obsolete) + " 条\n";
}

#ifndef _WIN32
int Shell(const std::string& command) {
  const int status = std::system((command + " >/dev/null 2>&1").c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
#endif

class Update : public ::testing::Test {
 protected:
  std::string In(const std::string& name) const { return dir_.File(name); }
  void Write(const std::string& name, const std::vector<std::string>& texts) {
    msgtest::WriteFile(In(name), msgtest::StoredFile(texts));
  }
  std::string Read(const std::string& name) const {
    return msgtest::Str(msgtest::ReadFile(In(name)));
  }
  void WriteText(const std::string& name, const std::string& text) {
    msgtest::WriteFile(In(name), msgtest::Bytes(text.begin(), text.end()));
  }
  // The translation of `texts` in `format`, each entry translated as "译N".
  void Translate(const std::vector<std::string>& texts, const std::string& format) {
    Write("old.msg", texts);
    ASSERT_EQ(
        RunTool("export " + ShellQuote(In("old.msg")) + " -o " + ShellQuote(In("fresh." + format)))
            .exitCode,
        0);
    if (format == "po") {
      WriteText("old.po", Translated(Read("fresh.po")));
      return;
    }
    std::vector<msgtool::CsvRow> rows = msgtool::ReadCsvRows(In("fresh.csv"));
    for (auto& row : rows) row.text = "译" + std::to_string(row.id);
    std::ostringstream csv;
    msgtool::WriteCsvRows(rows, csv);
    WriteText("old.csv", csv.str());
  }
  msgtest::ToolRun RunUpdate(const std::string& format) {
    return RunTool("update " + ShellQuote(In("old." + format)) + " " + ShellQuote(In("new.msg")) +
                   " -o " + ShellQuote(In("new." + format)));
  }

  msgtest::TempDir dir_;
};

TEST_F(Update, AfterOneInsertedMessageEveryTranslationStaysWithItsText) {
  const std::vector<std::string> before = Texts(599);
  Translate(before, "po");
  std::vector<std::string> after = before;
  after.insert(after.begin() + 100, "\xB7\x73\xAA\xBA");  // 新的
  Write("new.msg", after);

  auto run = RunUpdate("po");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out, "已更新 " + In("new.po") + "：" + Counts(100, 499, 0, 1, 0));
  const msgtool::PoCatalog updated = msgtool::ReadPoCatalog(In("new.po"));
  ASSERT_EQ(updated.entries.size(), after.size());
  for (size_t id = 0; id < after.size(); ++id) {
    const msgtool::PoEntry& e = updated.entries[id];
    EXPECT_EQ(e.number, static_cast<int>(id));
    EXPECT_FALSE(e.fuzzy) << id;
    const std::string expected =
        id == 100 ? "" : "译" + std::to_string(id < 100 ? id : id - 1);  // the repeated ones too
    EXPECT_EQ(e.translation, expected) << id;
  }

  // Entry for entry what a fresh export of the new file writes, but for the msgstr.
  ASSERT_EQ(
      RunTool("export " + ShellQuote(In("new.msg")) + " -o " + ShellQuote(In("now.po"))).exitCode,
      0);
  EXPECT_EQ(Untranslated(Read("new.po")), Untranslated(Read("now.po")));
}

TEST_F(Update, ChangedTextsTurnFuzzyAndRemovedOnesObsolete) {
  const std::vector<std::string> before = Texts(40);
  Translate(before, "po");
  std::vector<std::string> after = before;
  after[5] += "\xA1\x49";                 // a character more: near
  after[7] = "\xA4\x40\xA4\x47\xA4\x54";  // 一二三, nothing like the old text: new
  after.erase(after.begin() + 30);        // removed: its translation is kept obsolete
  Write("new.msg", after);

  auto run = RunUpdate("po");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out, "已更新 " + In("new.po") + "：" + Counts(28, 9, 1, 1, 2));
  const msgtool::PoCatalog updated = msgtool::ReadPoCatalog(In("new.po"));
  ASSERT_EQ(updated.entries.size(), after.size() + 2);
  const msgtool::PoEntry& changed = updated.entries[5];
  EXPECT_TRUE(changed.fuzzy);
  EXPECT_EQ(changed.translation, "译5");
  const msgtool::PoEntry fresh = msgtool::ReadPoCatalog(In("fresh.po")).entries[5];
  EXPECT_EQ(changed.previousSource, fresh.source);
  EXPECT_NE(changed.source, fresh.source);
  EXPECT_EQ(updated.entries[7].translation, "");
  EXPECT_EQ(updated.entries[30].translation, "译31");
  // The translations of the removed text and of the one replaced by another.
  for (size_t k : {after.size(), after.size() + 1}) {
    EXPECT_TRUE(updated.entries[k].obsolete) << k;
  }
  EXPECT_EQ(updated.entries[after.size()].translation, "译7");
  EXPECT_EQ(updated.entries[after.size() + 1].translation, "译30");
  const std::string po = Read("new.po");
  EXPECT_NE(po.find("#, fuzzy\n#| msgid "), std::string::npos);

  // An import takes none of them until they are reviewed.
  auto import = RunTool("import " + ShellQuote(In("new.msg")) + " " + ShellQuote(In("new.po")));
  ASSERT_EQ(import.exitCode, 0) << import.err;
  EXPECT_NE(import.out.find("已导入 37 条消息"), std::string::npos) << import.out;
#ifndef _WIN32
  EXPECT_EQ(Shell("msgfmt --check -o /dev/null " + ShellQuote(In("new.po"))), 0) << po;
#endif
}

TEST_F(Update, CsvNearMatchesKeepTheirOldSource) {
  const std::vector<std::string> before = Texts(20);
  Translate(before, "csv");
  std::vector<std::string> after = before;
  after.insert(after.begin(), "\xB7\x73");  // 新
  after[13] += "\xA1\x49";                  // the old 12, a character more
  Write("new.msg", after);

  auto run = RunUpdate("csv");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out, "已更新 " + In("new.csv") + "：" + Counts(0, 19, 1, 1, 0));
  const std::vector<msgtool::CsvRow> rows = msgtool::ReadCsvRows(In("new.csv"));
  const std::vector<msgtool::CsvRow> old = msgtool::ReadCsvRows(In("fresh.csv"));
  ASSERT_EQ(rows.size(), after.size());
  EXPECT_EQ(rows[0].text, rows[0].source);
  for (size_t id = 1; id < rows.size(); ++id) {
    EXPECT_EQ(rows[id].text, "译" + std::to_string(id - 1)) << id;
    EXPECT_EQ(rows[id].source, old[id - 1].source) << id;
  }
}

TEST_F(Update, RefusesWhatHoldsNoSources) {
  Write("new.msg", {"a", "b"});
  const std::pair<std::string, std::string> inputs[] = {
      {"old.json", "[{\"id\": 0, \"text\": \"x\"}]"},
      {"old.csv", "id,text\r\n0,x\r\n"},
  };
  for (const auto& [name, content] : inputs) {
    WriteText(name, content);
    auto run = RunTool("update " + ShellQuote(In(name)) + " " + ShellQuote(In("new.msg")) + " -o " +
                       ShellQuote(In("out")));
    EXPECT_EQ(run.exitCode, 1) << name;
    EXPECT_EQ(run.err,
              Printed(MsgError(ErrorKind::UpdateNeedsSource, ErrorDetails().Path(In(name)))));
    EXPECT_FALSE(fs::exists(In("out"))) << name;
  }
}

// The old PO is read a few MiB at a time: an entry defined twice, the copies parts
// apart, is refused as the library refuses it in a file read at once.
TEST_F(Update, AnEntryDefinedTwiceFarApartIsRefused) {
  Write("new.msg", {"a", "b"});
  std::string po = "msgid \"\"\nmsgstr \"Content-Type: text/plain; charset=UTF-8\\n\"\n";
  const std::string filler(200, 'x');
  for (int k = 0; k < 30000; ++k) {
    po += "\nmsgctxt \"" + std::to_string(k) + "\"\nmsgid \"" + filler + "\"\nmsgstr \"y\"\n";
  }
  const size_t lines = static_cast<size_t>(std::count(po.begin(), po.end(), '\n'));
  po += "\nmsgctxt \"1\"\nmsgid \"" + filler + "\"\nmsgstr \"z\"\n";
  WriteText("old.po", po);
  const auto run = RunTool("update " + ShellQuote(In("old.po")) + " " + ShellQuote(In("new.msg")) +
                           " -o " + ShellQuote(In("out.po")));
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.err.find(std::to_string(lines + 3)), std::string::npos) << run.err;
  EXPECT_EQ(run.err.find("msgtool: "), 0u) << run.err;
  EXPECT_FALSE(fs::exists(In("out.po")));
}

}  // namespace
