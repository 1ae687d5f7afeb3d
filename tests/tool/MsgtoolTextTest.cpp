// msgtool's text commands as a user runs them: convert on raw bytes from stdin, and
// the "text" field of dump with its report of bytes that are no GBK character.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "msgcore/text/Jislib.h"
#include "support/MsgFixtures.h"
#include "support/RunTool.h"
#include "support/TestFiles.h"

namespace {

struct Result {
  int status = -1;
  std::string out;
};

// Runs msgtool with `args`, stdin from `input` (a path, or none when empty) and
// stderr to `errFile`.
Result RunTool(const std::string& args, const std::string& input, const std::string& errFile) {
  const msgtest::ToolRun run = msgtest::RunTool(args, input);
  msgtest::WriteFile(errFile, msgtest::Bytes(run.err.begin(), run.err.end()));
  return {run.exitCode, run.out};
}

class MsgtoolText : public ::testing::Test {
 protected:
  // In table mode unless `mode` says otherwise: these cases are the code table's.
  Result Convert(const std::string& to, const std::string& input,
                 const std::string& mode = " --table") {
    msgtest::WriteFile(dir_.File("in"), msgtest::Bytes(input.begin(), input.end()));
    return RunTool("convert --to " + to + mode, dir_.File("in"), dir_.File("err"));
  }
  std::string Err() { return msgtest::Str(msgtest::ReadFile(dir_.File("err"))); }

  msgtest::TempDir dir_;
};

TEST_F(MsgtoolText, ConvertTakesOneTextEndingAtItsFirstZero) {
  struct Case {
    const char* name;
    const char* to;
    std::string in, out;
  };
  const Case cases[] = {
      {"game to display", "display",
       "\xC1\x7C"
       "A\n\xBE\x76",
       "\xBE\xD9"
       "A\n\xB7\xA2"},
      {"display to game", "game", "\xBE\xD9\xB7\xA2", "\xC1\x7C\xB5\x6F"},
      {"ends at the first zero", "display", std::string("\xC1\x7C\0\xC1\x7C", 5), "\xBE\xD9"},
      {"one-byte counterpart keeps the rest", "game", "\xA8\xA4\xBE\xD9!", "A\xC1\x7C!"},
      {"display € is the game's €, not a lead byte", "game",
       "\x80"
       "A",
       "\xA3\xE1"
       "A"},
      {"lead byte at the end stays", "display", "A\xC1", "A\xC1"},
      {"empty input", "game", "", ""},
  };
  for (const Case& c : cases) {
    const Result r = Convert(c.to, c.in);
    EXPECT_EQ(r.status, 0) << c.name << ": " << Err();
    EXPECT_EQ(r.out, c.out) << c.name;
  }
}

// --full: where the table has no counterpart (勝's filler, GBK 84 D9 in no row), the
// code pages' own; where it has one (举), the table's.
TEST_F(MsgtoolText, ConvertFullTakesTheCodePagesWhereTheTableHasNothing) {
  struct Case {
    const char* to;
    std::string in, table, full;
  };
  const Case cases[] = {
      {"display", "\xB3\xD3\xC1\x7C", "??\xBE\xD9", "\x84\xD9\xBE\xD9"},
      {"game", "\x84\xD9\xBE\xD9", "\x84\xD9\xC1\x7C", "\xB3\xD3\xC1\x7C"},
  };
  for (const Case& c : cases) {
    // To the game, the table alone refuses 84 D9 (below); --lossy keeps its bytes.
    const std::string lossy = std::string(c.to) == "game" ? " --lossy" : "";
    EXPECT_EQ(Convert(c.to + lossy, c.in).out, c.table) << c.to;
    const Result full = Convert(std::string(c.to) + " --full", c.in);
    EXPECT_EQ(full.status, 0) << c.to << ": " << Err();
    EXPECT_EQ(full.out, c.full) << c.to;
  }
}

// A display character that no row holds would reach the game text as its GBK bytes,
// which Big5 reads as another character: refused by name and place, nothing written,
// even when it comes a block after the first; --lossy keeps the bytes.
TEST_F(MsgtoolText, ConvertToGameRefusesACharacterTheTableCannotStore) {
  struct Case {
    const char* name;
    std::string options, in;
    std::vector<std::string> named;  // how the refusal names each character refused
    std::string lossy;               // what --lossy writes
  };
  const std::string ta = "\xA0\xAD", sheng = "\x84\xD9";   // 牠 and 勝 in GBK
  const std::string kao = "\x81\x40", noGbk = "\x81\x7F";  // 丂, and no GBK character
  const std::string a(100'000, 'a');
  const Case cases[] = {
      {"no row",
       "",
       "A\xBE\xD9" + ta + sheng,
       {"第 3 个字符“牠”（U+7260）", "第 4 个字符“勝”"},
       "A\xC1\x7C" + ta + sheng},
      {"a block later", "", a + ta, {"第 100001 个字符"}, a + ta},
      {"bytes that are no GBK character", "", noGbk, {"第 1 个字符", "U+FFFD"}, noGbk},
      // In full display 牠 and 勝 are Big5's own; Big5 has no 丂.
      {"full display",
       " --full",
       ta + kao + sheng,
       {"第 2 个字符“丂”（U+4E02）"},
       "\xA8\x65" + kao + "\xB3\xD3"},
  };
  for (const Case& c : cases) {
    const Result r = Convert("game" + c.options, c.in);
    EXPECT_EQ(r.status, 1) << c.name;
    EXPECT_EQ(r.out, "") << c.name;
    const std::string err = Err();
    for (const std::string& named : c.named) {
      EXPECT_NE(err.find(named), std::string::npos) << c.name << ": " << err;
    }
    const Result lossy = Convert("game --lossy" + c.options, c.in);
    EXPECT_EQ(lossy.status, 0) << c.name << ": " << Err();
    EXPECT_TRUE(lossy.out == c.lossy) << c.name;
  }
}

// Standard input is read a block at a time: a character cut by a block's end, and a
// zero byte in a later block, come out as in a text read whole.
TEST_F(MsgtoolText, ConvertOfALongTextMatchesTheWholeTextsConversion) {
  const msg::TJisTable tables;
  std::string in;
  while (in.size() < 200'000)
    in +=
        "\xC1\x7C"
        "A";  // 举A: lead bytes at every third byte
  for (const size_t cut : {size_t{65'535}, size_t{65'536}, size_t{131'071}}) {
    const std::string head = in.substr(0, cut) + "\xC1\x7C";
    const Result r = Convert("display", head + std::string(1, '\0') + in);
    EXPECT_EQ(r.status, 0) << cut << ": " << Err();
    EXPECT_TRUE(r.out == msg::GameToDisplay(head)) << cut;
  }
}

TEST_F(MsgtoolText, ConvertRefusesAnUnknownTarget) {
  const Result r = Convert("jis", "A");
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out, "");
}

TEST_F(MsgtoolText, DumpShowsTextAndReportsBytesThatAreNoGbkCharacter) {
  // 舉A; a lead byte with a line feed that no row holds (one character, shown as one
  // U+FFFD: the line feed is its second byte, not a line break); an empty text.
  const std::string file = dir_.File("m.msg");
  msgtest::WriteFile(file, msgtest::StoredFile({"\xC1\x7C"
                                                "A",
                                                "\xA4\x0A"
                                                "B",
                                                ""}));
  const Result r = RunTool("dump --format json " + msgtest::ShellQuote(file), "", dir_.File("err"));
  EXPECT_EQ(r.status, 0) << Err();
  EXPECT_NE(r.out.find("\"text\": \"举A\""), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\"text\": \"\xEF\xBF\xBD"
                       "B\""),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("\"hex\": \"a40a42\""), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\"text\": \"\""), std::string::npos) << r.out;
  const std::string err = Err();
  EXPECT_NE(err.find("第 1 条消息"), std::string::npos) << err;
  EXPECT_EQ(err.find("第 0 条消息"), std::string::npos) << err;
  EXPECT_NE(err.find("U+FFFD"), std::string::npos) << err;
}

}  // namespace
