// Pack reads the file back once it has replaced it; when that read fails, the failure
// says that the file is packed and where its backup is, then what failed.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/resource.h>
#endif

#include "msgcore/edit/MsgEditor.h"
#include "msgcore/error/MsgError.h"
#include "msgcore/format/MsgFile.h"
#include "support/MsgFixtures.h"
#include "support/TestFiles.h"

namespace {

TEST(PackReadBack, FailedReadSaysTheFileIsPacked) {
#ifdef _WIN32
  GTEST_SKIP() << "limits this process's open files";
#else
  msgtest::TempDir dir;
  const std::string path = dir.File("s.msg");
  const msgtest::Bytes original = msgtest::StoredFile(std::vector<std::string>(50, "abcabcabc"));
  msgtest::WriteFile(path, original);
  msg::MsgEditor editor;
  editor.LoadFile(path, msg::MsgDocument::ListTexts::No);

  // Just before the rename, no file can be opened any more: the rename still goes
  // through, the read after it cannot.
  struct rlimit old {};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &old), 0);
  editor.SetBeforeReplace([&old] {
    struct rlimit none = old;
    none.rlim_cur = 0;
    setrlimit(RLIMIT_NOFILE, &none);
  });
  std::optional<msg::MsgError> failure;
  try {
    editor.Pack();
  } catch (const msg::MsgError& e) {
    failure = e;
  }
  setrlimit(RLIMIT_NOFILE, &old);

  ASSERT_TRUE(failure.has_value());
  EXPECT_EQ(failure->kind(), msg::ErrorKind::FailedAfterWrite) << failure->what();
  EXPECT_EQ(failure->details().path, path);
  EXPECT_EQ(failure->details().text, path + ".bak");
  ASSERT_NE(failure->cause(), nullptr);
  EXPECT_EQ(failure->cause()->kind(), msg::ErrorKind::CannotRead);
  EXPECT_EQ(failure->cause()->details().systemError, EMFILE);
  EXPECT_FALSE(msg::ReadMsgFile(path).IsStored());
  EXPECT_EQ(msgtest::ReadFile(path + ".bak"), original);
  EXPECT_EQ(editor.document().state(), msg::MsgDocument::State::Empty);
#endif
}

}  // namespace
