// On a file system that takes no lock, every rewrite says so and goes on with its
// change checks where someone hears it, and refuses with the reason where no one
// does. The system's flock is replaced in this program so that it fails on demand.
#include <sys/file.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <string>
#include <vector>

#include "msgcore/edit/MsgDocument.h"
#include "msgcore/edit/MsgEditor.h"
#include "msgcore/error/MsgError.h"
#include "msgcore/text/Jislib.h"
#include "support/MsgFixtures.h"
#include "support/RewritingCommands.h"
#include "support/TestFiles.h"

namespace {
int flockFails = 0;  // the errno every flock fails with, or 0
}  // namespace

extern "C" int flock(int fd, int operation) {
  if (flockFails != 0) {
    errno = flockFails;
    return -1;
  }
  return static_cast<int>(::syscall(SYS_flock, fd, operation));
}

namespace {

using msg::ErrorKind;

using Command = msgtest::RewritingCommand;
using msgtest::RewritingCommands;

class LockFault : public ::testing::Test {
 protected:
  void SetUp() override { flockFails = ENOLCK; }
  void TearDown() override { flockFails = 0; }
  msg::TJisTable tables_;
  msgtest::TempDir dir_;
};

TEST_F(LockFault, NoOneToTellRefusesWithTheReason) {
  for (const Command& c : RewritingCommands()) {
    const std::string path = dir_.File(std::string(c.name) + ".msg");
    msgtest::WriteFile(path, c.file);
    msg::MsgEditor editor;
    const std::optional<msg::MsgError> refusal = c.run(editor, path);
    ASSERT_TRUE(refusal.has_value()) << c.name;
    EXPECT_EQ(refusal->kind(), ErrorKind::LockFailed) << c.name;
    EXPECT_EQ(refusal->details().path, path) << c.name;
    EXPECT_EQ(refusal->details().systemError, ENOLCK) << c.name;
    EXPECT_EQ(msgtest::ReadFile(path), c.file) << c.name;
  }
}

TEST_F(LockFault, ToldItGoesOnUnlocked) {
  for (const Command& c : RewritingCommands()) {
    const std::string path = dir_.File(std::string(c.name) + ".msg");
    msgtest::WriteFile(path, c.file);
    msg::MsgEditor editor;
    std::vector<msg::MsgError> told;
    msg::LockWait wait;
    wait.unlockable = [&told](const msg::MsgError& warning) { told.push_back(warning); };
    editor.SetLockWait(wait);
    const std::optional<msg::MsgError> refusal = c.run(editor, path);
    EXPECT_FALSE(refusal.has_value()) << c.name << ": " << refusal->what();
    ASSERT_EQ(told.size(), 1u) << c.name;
    EXPECT_EQ(told[0].kind(), ErrorKind::LockUnsupported) << c.name;
    EXPECT_EQ(told[0].details().path, path) << c.name;
    EXPECT_EQ(told[0].details().systemError, ENOLCK) << c.name;
    EXPECT_NE(msgtest::ReadFile(path), c.file) << c.name;
  }
}

// Unlocked, the change check still stands between a change made since the load and
// its loss.
TEST_F(LockFault, UnlockedWriteStillRefusesAChangedFile) {
  const std::string path = dir_.File("s.msg");
  msgtest::WriteFile(path, msgtest::StoredFile({"a", "b"}));
  msg::MsgEditor editor;
  msg::LockWait wait;
  wait.unlockable = [](const msg::MsgError&) {};
  editor.SetLockWait(wait);
  editor.LoadFile(path);
  editor.ReplaceTexts({{1, "new"}}, {}, msg::DisplayMode::Table);
  const msgtest::Bytes theirs = msgtest::StoredFile({"a", "theirs"});
  msgtest::WriteFile(path, theirs);
  const msg::CommandResult r = editor.Write();
  ASSERT_FALSE(r.Done());
  EXPECT_EQ(r.refusal->kind(), ErrorKind::FileChanged);
  EXPECT_EQ(msgtest::ReadFile(path), theirs);
}

}  // namespace
