// Once the rename has put the new content in place, a failed flush of the folder is
// reported as such: the file is written, the editor counts it as written, and only
// its place on disk is unconfirmed. The system's fsync is replaced in this program so
// that it can fail for folders on demand.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "msgcore/edit/MsgDocument.h"
#include "msgcore/edit/MsgEditor.h"
#include "msgcore/error/MsgError.h"
#include "msgcore/text/Jislib.h"
#include "support/MsgFixtures.h"
#include "support/TestFiles.h"

namespace {
bool failFolderFlush = false;
}  // namespace

extern "C" int fsync(int fd) {
  struct stat st {};
  if (failFolderFlush && ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    errno = EIO;
    return -1;
  }
  return static_cast<int>(::syscall(SYS_fsync, fd));
}

namespace {

TEST(FolderFlush, FailureAfterTheRenameSaysTheFileWasWritten) {
  msg::TJisTable tables;
  msgtest::TempDir dir;
  const std::string path = dir.File("s.msg");
  msgtest::WriteFile(path, msgtest::StoredFile({"zero", "one"}));
  msg::MsgEditor editor;
  editor.LoadFile(path);
  ASSERT_EQ(editor.ReplaceTexts({{1, "new"}}, {}, msg::DisplayMode::Table), 1u);

  failFolderFlush = true;
  try {
    const msg::CommandResult result = editor.Write();
    ADD_FAILURE() << (result.Done() ? "no failure reported" : result.refusal->what());
  } catch (const msg::MsgError& e) {
    EXPECT_EQ(e.kind(), msg::ErrorKind::WrittenUnconfirmed);
    EXPECT_EQ(e.details().path, path);
    EXPECT_EQ(e.details().systemError, EIO);
  }
  failFolderFlush = false;

  EXPECT_FALSE(editor.HasUnwrittenEdits());
  msg::MsgDocument written;
  written.LoadMsgFile(path);
  EXPECT_EQ(written.MsgList, (std::vector<std::string>{"zero", "new"}));
  // The editor holds what is on disk: its next Write sees no change by anyone else.
  ASSERT_EQ(editor.ReplaceTexts({{0, "again"}}, {}, msg::DisplayMode::Table), 1u);
  EXPECT_TRUE(editor.Write().Done());
}

}  // namespace
