// CSV cells that a spreadsheet would turn into numbers, dates or formulas are written as
// formulas of their text, and every cell reads back as exactly the text it was made
// from, through msgtool's own import too.
#include <gtest/gtest.h>

#include <cstdlib>
#ifndef _WIN32
#include <sys/wait.h>
#endif

#include "msgcore/format/MsgBlock.h"
#include "msgcore/format/MsgFile.h"
#include "msgtool/SpreadsheetCell.h"
#include "support/MsgFixtures.h"
#include "support/RunTool.h"

using msgtest::RunTool;
using msgtest::ShellQuote;

namespace {

TEST(SpreadsheetCell, MarksWhatASpreadsheetWouldChangeAndReadsEveryCellBack) {
  const std::string longNumber(300, '1');
  const struct {
    std::string text;
    std::string cell;  // as written
  } cases[] = {
      // What the spreadsheets changed.
      {"=SUM(A1:A3)", "=\"=SUM(A1:A3)\""},
      {"0012", "=\"0012\""},
      {"1e5", "=\"1e5\""},
      {"+10", "=\"+10\""},
      {"12:30", "=\"12:30\""},
      {"-5", "=\"-5\""},
      {"1/2", "=\"1/2\""},
      {"50%", "=\"50%\""},
      {"(12)", "=\"(12)\""},
      {"TRUE", "=\"TRUE\""},
      {" false ", "=\" false \""},
      {"3月5日", "=\"3月5日\""},
      {"@x", "=\"@x\""},
      // Texts a spreadsheet keeps.
      {"", ""},
      {"abc", "abc"},
      {"第12回", "第12回"},
      {"12\n34", "12\n34"},
      {"a=1", "a=1"},
      // Too long for a formula's text in Excel: left for the check of sources.
      {longNumber, longNumber},
      // A text that already looks marked is marked again, so that it reads back.
      {"=\"x\"", "=\"=\"\"x\"\"\""},
      {"=\"" + longNumber + "\"", "=\"=\"\"" + longNumber + "\"\"\""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(msgtool::MarkedCell(c.text), c.cell) << c.text;
    EXPECT_EQ(msgtool::UnmarkedCell(c.cell), c.text) << c.text;
  }
  // A cell that is not a formula of one text constant stays as it is.
  for (const std::string cell : {"=\"a\"b\"", "=\"", "=\"a\" & \"b\"", "\"x\""}) {
    EXPECT_EQ(msgtool::UnmarkedCell(cell), cell);
  }
}

TEST(SpreadsheetCell, ExportMarksCellsAndImportTakesThemBackOrEvaluated) {
  const msgtest::TempDir dir;
  const std::string path = dir.File("game.msg");
  const msgtest::Bytes original = msgtest::StoredFile({"0012", "=SUM(A1:A3)", "a\"b"});
  msgtest::WriteFile(path, original);
  const std::string csv = dir.File("out.csv");
  ASSERT_EQ(RunTool("export " + ShellQuote(path) + " -o " + ShellQuote(csv)).exitCode, 0);
  const std::string written = msgtest::Str(msgtest::ReadFile(csv));
  EXPECT_EQ(written,
            "\xEF\xBB\xBFid,text,source\r\n"
            "0,\"=\"\"0012\"\"\",\"=\"\"0012\"\"\"\r\n"
            "1,\"=\"\"=SUM(A1:A3)\"\"\",\"=\"\"=SUM(A1:A3)\"\"\"\r\n"
            "2,\"a\"\"b\",\"a\"\"b\"\r\n");
  // As exported, and as a spreadsheet that evaluated the formulas saves it.
  const std::string evaluated = dir.File("saved.csv");
  const std::string saved = "id,text\n0,0012\n1,=SUM(A1:A3)\n";
  msgtest::WriteFile(evaluated, msgtest::Bytes(saved.begin(), saved.end()));
  for (const std::string& in : {csv, evaluated}) {
    auto run = RunTool("import " + ShellQuote(path) + " " + ShellQuote(in));
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.out.find("（改动 0 条）"), std::string::npos) << in << run.out;
    EXPECT_EQ(msgtest::ReadFile(path), original) << in;
  }
}

// LibreOffice with its default CSV import evaluates formulas and reads numbers: the
// texts it turned into 1, 12 and 100000 unmarked come back whole through .xlsx.
TEST(SpreadsheetCell, ARoundTripThroughLibreOfficeChangesNothing) {
#ifdef _WIN32
  GTEST_SKIP() << "LibreOffice runs on Linux only here";
#else
  if (std::system("command -v soffice >/dev/null 2>&1") != 0) GTEST_SKIP() << "no soffice";
  const msgtest::TempDir dir;
  const std::string path = dir.File("game.msg");
  const msgtest::Bytes original =
      msgtest::StoredFile({"0012", "=SUM(A1:A3)", "1e5", "+10", "12:30", "1/2", "TRUE", "a\"b",
                           "\xA6\x68\r\n\xA6\xE6", "  spaces  ",
                           "\xB2\xC4"
                           "12\xA6\x5E",
                           ""});
  msgtest::WriteFile(path, original);
  ASSERT_EQ(RunTool("export " + ShellQuote(path) + " -o " + ShellQuote(dir.File("t.csv"))).exitCode,
            0);
  // A profile of its own, so that runs beside it do not share one. Without a window the
  // import takes the charset it is given (its dialog sees the byte-order mark); the
  // rest of its settings are the defaults.
  const std::string office =
      "soffice --headless -env:UserInstallation=file://" + dir.path().string() + "/profile ";
  for (const std::string& step :
       {"--infilter=CSV:44,34,76,1 --convert-to xlsx " + ShellQuote(dir.File("t.csv")) +
            " --outdir " + ShellQuote(dir.File("x")),
        "--convert-to csv:\"Text - txt - csv (StarCalc)\":44,34,76,1 " +
            ShellQuote(dir.File("x/t.xlsx")) + " --outdir " + ShellQuote(dir.File("y"))}) {
    const int status = std::system((office + step + " >/dev/null 2>&1").c_str());
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << step;
  }
  auto run = RunTool("import " + ShellQuote(path) + " " + ShellQuote(dir.File("y/t.csv")));
  ASSERT_EQ(run.exitCode, 0) << run.err;
  // The empty message's cell is an untranslated entry, skipped.
  EXPECT_NE(run.out.find("（改动 0 条，跳过 1 条：空 1 条）"), std::string::npos)
      << run.out << msgtest::Str(msgtest::ReadFile(dir.File("y/t.csv")));
  EXPECT_EQ(msgtest::ReadFile(path), original);
#endif
}

}  // namespace
