// A command that has rewritten its file and then cannot write its report says that
// the file was written, and where its backup is, before what failed.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "msgcore/error/MsgError.h"
#include "support/MsgFixtures.h"
#include "support/RewritingToolCommands.h"
#include "support/RunTool.h"

using msg::ErrorDetails;
using msg::ErrorKind;
using msg::MsgError;
using msgtest::ShellQuote;

namespace {

TEST(MsgToolWrittenReport, FullStandardOutputAfterTheRewrite) {
#ifdef _WIN32
  GTEST_SKIP() << "needs /dev/full";
#else
  msgtest::TempDir dir;
  const std::string json = msgtest::WriteToolCommandInput(dir);
  for (const msgtest::RewritingToolCommand& c : msgtest::RewritingToolCommands()) {
    const std::string path = dir.File(std::string(c.command) + ".msg");
    msgtest::WriteFile(path, c.file);
    const std::string args = c.Arguments(path, json) + " >/dev/full";
    const auto run = msgtest::RunTool(args);
    EXPECT_EQ(run.exitCode, 1) << c.command;
    EXPECT_EQ(run.err,
              msgtest::Printed(MsgError(
                  ErrorKind::FailedAfterWrite, ErrorDetails().Path(path).Text(path + c.backup),
                  MsgError(ErrorKind::OutputFailed, ErrorDetails().System(ENOSPC)))))
        << c.command;
    EXPECT_NE(msgtest::ReadFile(path), c.file) << c.command;
    EXPECT_EQ(msgtest::ReadFile(path + c.backup), c.file) << c.command;
  }
#endif
}

}  // namespace
