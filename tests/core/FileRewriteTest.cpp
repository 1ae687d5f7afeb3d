// Rewrites never leave a file half-written: a failure at any step leaves the old
// bytes, and a success keeps permissions, links and the bytes past the edit.
#include "msgcore/FileRewrite.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <optional>

#include "msgcore/MsgError.h"
#include "support/TestFiles.h"

using msgtest::Bytes;
namespace fs = std::filesystem;

namespace {

void Append(std::vector<uint8_t>& b) { b.insert(b.end(), {9, 9}); }

size_t FilesIn(const fs::path& dir) {
  return static_cast<size_t>(std::distance(fs::directory_iterator(dir), fs::directory_iterator()));
}

TEST(FileRewrite, EditReplacesContentAndNeverShortens) {
  msgtest::TempDir dir;
  msgtest::WriteFile(dir.File("f"), {1, 2, 3, 4});
  ASSERT_TRUE(msg::RewriteFile(dir.File("f"), [](Bytes& b) { b[0] = 7; }));
  EXPECT_EQ(msgtest::ReadFile(dir.File("f")), (Bytes{7, 2, 3, 4}));
  ASSERT_TRUE(msg::RewriteFile(dir.File("f"), [](Bytes& b) { b.resize(1); }));
  EXPECT_EQ(msgtest::ReadFile(dir.File("f")).size(), 4u);
  EXPECT_EQ(FilesIn(dir.path()), 1u);  // no temporary file left behind
}

TEST(FileRewrite, FileThatCannotBeOpenedForUpdateIsRefusedBeforeAnyWrite) {
  msgtest::TempDir dir;
  bool called = false;
  auto edit = [&](Bytes&) { called = true; };
  EXPECT_FALSE(msg::RewriteFile(dir.File("missing"), edit));
  EXPECT_FALSE(msg::RewriteFile("", edit));
  EXPECT_FALSE(msg::RewriteFile(dir.path().string(), edit));  // a folder, even for root
  if (msgtest::PermissionsApply()) {
    msgtest::WriteFile(dir.File("ro"), {1});
    fs::permissions(dir.File("ro"), fs::perms::owner_read);
    EXPECT_FALSE(msg::RewriteFile(dir.File("ro"), edit));
    EXPECT_EQ(msgtest::ReadFile(dir.File("ro")), (Bytes{1}));
    fs::remove(dir.File("ro"));
  }
  EXPECT_FALSE(called);
  EXPECT_EQ(FilesIn(dir.path()), 0u);
}

TEST(FileRewrite, KeepsPermissionsAndSymbolicLinks) {
  msgtest::TempDir dir;
  msgtest::WriteFile(dir.File("target"), {1});
  fs::permissions(dir.File("target"),
                  fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  fs::create_symlink(dir.File("target"), dir.File("link"));
  ASSERT_TRUE(msg::RewriteFile(dir.File("link"), Append));
  EXPECT_TRUE(fs::is_symlink(dir.File("link")));
  EXPECT_EQ(msgtest::ReadFile(dir.File("target")), (Bytes{1, 9, 9}));
  EXPECT_EQ(fs::status(dir.File("target")).permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

TEST(FileRewrite, FailedWriteIsReportedAndLeavesTheOriginal) {
  msgtest::TempDir dir;
  Bytes original(4096, 0x33);
  msgtest::WriteFile(dir.File("f"), original);

  // A file-size limit makes the write of the temporary file fail, as a full disk would.
  struct rlimit old {};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
  auto oldHandler = signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = old;
  small.rlim_cur = 1024;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  std::optional<msg::MsgError> error;
  try {
    msg::RewriteFile(dir.File("f"), Append);
  } catch (const msg::MsgError& e) {
    error = e;
  }
  setrlimit(RLIMIT_FSIZE, &old);
  signal(SIGXFSZ, oldHandler);

  ASSERT_TRUE(error.has_value());
  EXPECT_EQ(error->kind(), msg::ErrorKind::WriteFailed) << error->what();
  EXPECT_EQ(error->details().path, dir.File("f"));
  EXPECT_EQ(error->details().systemError, EFBIG);
  EXPECT_EQ(msgtest::ReadFile(dir.File("f")), original);
  EXPECT_EQ(FilesIn(dir.path()), 1u);
}

TEST(FileRewrite, CopyReplacesAnExistingTarget) {
  msgtest::TempDir dir;
  msgtest::WriteFile(dir.File("a"), {1, 2, 3});
  msgtest::WriteFile(dir.File("a.bak"), {7, 7, 7, 7, 7});
  msg::CopyFileReplacing(dir.File("a"), dir.File("a.bak"));
  EXPECT_EQ(msgtest::ReadFile(dir.File("a.bak")), (Bytes{1, 2, 3}));
  try {
    msg::CopyFileReplacing(dir.File("a"), dir.File("no/such/folder/a.bak"));
    ADD_FAILURE() << "copied";
  } catch (const msg::MsgError& e) {
    EXPECT_EQ(e.kind(), msg::ErrorKind::CannotCreateTemp);
    EXPECT_EQ(e.details().systemError, ENOENT);
  }
}

}  // namespace
