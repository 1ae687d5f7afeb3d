// msgtool's commands that rewrite a file, while another program holds its lock: after
// a second they say once that they wait, and at --wait's end they refuse with that
// reason, the file and its backups untouched.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "msgcore/error/MsgError.h"
#include "msgcore/platform/FileLock.h"
#include "support/MsgFixtures.h"
#include "support/RewritingToolCommands.h"
#include "support/RunTool.h"

using msg::ErrorDetails;
using msg::ErrorKind;
using msg::MsgError;
using msgtest::Printed;
using msgtest::RunTool;
using msgtest::ShellQuote;

namespace {

TEST(MsgToolHeldLock, WaitIsSaidThenBoundedByWait) {
  msgtest::TempDir dir;
  const std::string json = msgtest::WriteToolCommandInput(dir);
  for (const msgtest::RewritingToolCommand& c : msgtest::RewritingToolCommands()) {
    const std::string path = dir.File(std::string(c.command) + ".msg");
    msgtest::WriteFile(path, c.file);
    const msg::FileLock other(path);  // as another program holds it
    ASSERT_TRUE(other.held());
    const std::string args = c.Arguments(path, json) + " --wait 1.5";
    const auto run = RunTool(args);
    EXPECT_EQ(run.exitCode, 1) << c.command;
    EXPECT_EQ(run.out, "") << c.command;
    EXPECT_EQ(run.err,
              Printed(MsgError(ErrorKind::LockWaiting, ErrorDetails().Path(path).Have(2))) +
                  Printed(MsgError(ErrorKind::LockTimedOut, ErrorDetails().Path(path).Have(2))))
        << c.command;
    EXPECT_EQ(msgtest::ReadFile(path), c.file) << c.command;
    EXPECT_FALSE(std::filesystem::exists(path + c.backup)) << c.command;
  }
}

TEST(MsgToolHeldLock, WaitMustBeANumberOfSeconds) {
  msgtest::TempDir dir;
  const std::string path = dir.File("s.msg");
  msgtest::WriteFile(path, msgtest::StoredFile({"a"}));
  for (const char* wait : {"-1", "soon"}) {
    EXPECT_EQ(RunTool("pack " + ShellQuote(path) + " --wait " + wait).exitCode, 2) << wait;
  }
}

}  // namespace
