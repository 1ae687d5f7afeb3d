// msgtool --version and --help exit 0 on stdout; each command's help says what it
// writes and which backup it leaves.
#include <gtest/gtest.h>

#include "support/RunTool.h"

using msgtest::RunTool;

TEST(MsgToolHelp, VersionAndHelpExitWithZero) {
  const auto version = RunTool("--version");
  EXPECT_EQ(version.exitCode, 0);
  // MSG_VERSION has to be a macro that expands to a string literal, because the compiler joins it
  // to its neighbours. The whole output is compared, so any extra line fails the test.
  EXPECT_EQ(version.out, "msgtool " MSG_VERSION "\n");

  const auto help = RunTool("--help");
  EXPECT_EQ(help.exitCode, 0);
  for (const char* command :
       {"info", "dump", "convert", "extract", "import", "export", "pack", "--version"})
    EXPECT_NE(help.out.find(command), std::string::npos) << command;
}

TEST(MsgToolHelp, EachCommandSaysWhatItWritesAndItsBackup) {
  const std::pair<const char*, const char*> cases[] = {
      {"info", "writes nothing, leaves no backup"},
      {"dump", "writes nothing, leaves no backup"},
      {"convert", "Touches no file, leaves no backup"},
      {"extract", "FILE.old"},
      {"import", "FILE.bak"},
      {"export", "leaves no backup"},
      {"pack", "FILE.bak"},
  };
  // Each phrase has to appear word for word in the command's help on stdout, so rewording the help
  // means changing its row here too.
  for (const auto& [command, says] : cases) {
    const auto run = RunTool(std::string(command) + " --help");
    EXPECT_EQ(run.exitCode, 0) << command;
    EXPECT_NE(run.out.find(says), std::string::npos) << command << ":\n" << run.out;
  }
  // The three commands whose rows name a backup file must also say that they write FILE; the table
  // holds one phrase per command, so that is checked here.
  EXPECT_NE(RunTool("extract --help").out.find("Writes FILE"), std::string::npos);
  EXPECT_NE(RunTool("import --help").out.find("Writes FILE"), std::string::npos);
  EXPECT_NE(RunTool("pack --help").out.find("Writes FILE"), std::string::npos);
}
