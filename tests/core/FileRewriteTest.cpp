// Rewrites never leave a file half-written: a failure at any step leaves the old
// bytes, and a success keeps permissions, links and the bytes past the edit.
#include "msgcore/platform/FileRewrite.h"

#include <gtest/gtest.h>
#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <optional>

#include "msgcore/error/MsgError.h"
#include "msgcore/platform/ReadOnlyFile.h"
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
  ASSERT_TRUE(msg::RewriteFile(dir.File("f"), [](Bytes& b) {
    b.resize(1);
    b[0] = 8;
  }));
  EXPECT_EQ(msgtest::ReadFile(dir.File("f")), (Bytes{8, 2, 3, 4}));  // the cut bytes come back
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
    fs::permissions(dir.File("ro"), fs::perms::owner_all);  // Windows deletes no read-only file
    fs::remove(dir.File("ro"));
  }
  EXPECT_FALSE(called);
  EXPECT_EQ(FilesIn(dir.path()), 0u);
}

#ifndef _WIN32  // POSIX permission bits and symbolic links; the attributes are tested below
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
#endif

#ifndef _WIN32  // a file-size limit (setrlimit) makes the write fail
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
#endif

#ifndef _WIN32  // owner and group, and a child that changes its user
// Root gives the new file the old one's owner and group; a process that may not (here
// a child that has become user 65534) refuses and leaves the file as it was.
TEST(FileRewrite, KeepsOwnerAndGroupOrRefuses) {
  if (geteuid() != 0) GTEST_SKIP() << "giving a file to another user needs root";
  msgtest::TempDir dir;
  const std::string path = dir.File("f");
  msgtest::WriteFile(path, {1});
  ASSERT_EQ(::chown(path.c_str(), 65534, 65534), 0);
  ASSERT_EQ(::chmod(path.c_str(), 04664), 0);  // set-user-id: a change of owner would clear it
  ASSERT_TRUE(msg::RewriteFile(path, Append));
  msg::CopyFileReplacing(path, path + ".bak");
  for (const std::string& p : {path, path + ".bak"}) {
    struct stat st {};
    ASSERT_EQ(::stat(p.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 65534u) << p;
    EXPECT_EQ(st.st_gid, 65534u) << p;
    EXPECT_EQ(st.st_mode & 07777, 04664u) << p;
  }
  EXPECT_EQ(msgtest::ReadFile(path), (Bytes{1, 9, 9}));

  // Root's file, writable by all, in a folder writable by all.
  const std::string rootFile = dir.File("r");
  msgtest::WriteFile(rootFile, {5});
  ASSERT_EQ(::chmod(rootFile.c_str(), 0666), 0);
  ASSERT_EQ(::chmod(dir.path().c_str(), 0777), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    int code = 10;
    if (::setgid(65534) == 0 && ::setuid(65534) == 0) {
      try {
        msg::RewriteFile(rootFile, Append);
        code = 11;
      } catch (const msg::MsgError& e) {
        const bool named = e.details().path == rootFile && e.details().systemError == EPERM;
        code = e.kind() == msg::ErrorKind::CannotKeepOwner && named ? 0 : 12;
      }
    }
    ::_exit(code);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "10: no user 65534, 11: rewritten, 12: other failure";
  EXPECT_EQ(msgtest::ReadFile(rootFile), (Bytes{5}));
  EXPECT_EQ(FilesIn(dir.path()), 3u);  // f, f.bak, r: no temporary file left
}
#endif

// Temporary files are ".NAME.msgedit-XXXXXX": those of NAME that an interrupted
// rewrite left are removed by the next rewrite of NAME, and nothing else is.
TEST(FileRewrite, NextRewriteRemovesStaleTemporaries) {
  msgtest::TempDir dir;
  msgtest::WriteFile(dir.File("f.msg"), {1});
  const std::vector<std::string> stale = {".f.msg.msgedit-a1B2c3", ".f.msg.msgedit-zzzzzz"};
  const std::vector<std::string> others = {".g.msg.msgedit-a1B2c3", ".f.msg.msgedit-a1B2c3d",
                                           ".f.msg.XXXXXX", "f.msg.msgedit-a1B2c3"};
  for (const auto& name : stale) msgtest::WriteFile(dir.File(name), {2});
  for (const auto& name : others) msgtest::WriteFile(dir.File(name), {3});
  ASSERT_TRUE(msg::RewriteFile(dir.File("f.msg"), Append));
  for (const auto& name : stale) EXPECT_FALSE(fs::exists(dir.File(name))) << name;
  for (const auto& name : others) EXPECT_TRUE(fs::exists(dir.File(name))) << name;
  EXPECT_EQ(FilesIn(dir.path()), 1 + others.size());
}

// A temporary file that cannot be made (its name, with ours around it, is longer than
// a name may be) is refused naming the file, which stays as it was.
TEST(FileRewrite, TemporaryThatCannotBeMadeNamesTheFile) {
  msgtest::TempDir dir;
  const std::string path = dir.File(std::string(245, 'n'));
  msgtest::WriteFile(path, {1});
  try {
    msg::RewriteFile(path, Append);
    ADD_FAILURE() << "rewritten";
  } catch (const msg::MsgError& e) {
    EXPECT_EQ(e.kind(), msg::ErrorKind::CannotCreateTemp);
    EXPECT_EQ(e.details().path, path);
#ifndef _WIN32  // wine says ERROR_PATH_NOT_FOUND for a name past 255 characters
    EXPECT_EQ(e.details().systemError, ENAMETOOLONG);
#endif
    EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
  }
  EXPECT_EQ(msgtest::ReadFile(path), (Bytes{1}));
}

#ifndef _WIN32  // symbolic links past PATH_MAX
// A link that the system follows but whose full path is longer than PATH_MAX cannot
// be resolved: the rewrite refuses rather than turn the link into a file.
TEST(FileRewrite, LinkThatCannotBeResolvedIsRefused) {
  msgtest::TempDir dir;
  // Two links, each to a folder chain of 3,000 characters: together past PATH_MAX.
  std::string chain;
  for (int k = 0; k < 15; ++k) chain += std::string(199, 'd') + "/";
  int at = ::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(at, 0);
  const int top = at;
  for (int level = 0; level < 2; ++level) {
    for (int k = 0; k < 15; ++k) {
      const std::string part(199, 'd');
      ASSERT_EQ(::mkdirat(at, part.c_str(), 0755), 0);
      const int next = ::openat(at, part.c_str(), O_RDONLY | O_DIRECTORY);
      ASSERT_GE(next, 0);
      if (at != top) ::close(at);
      at = next;
    }
    const std::string leaf = level == 0 ? "hop" : "target";
    if (level == 0) {
      ASSERT_EQ(::symlinkat((chain + "target").c_str(), at, leaf.c_str()), 0);
    } else {
      const int fd = ::openat(at, leaf.c_str(), O_WRONLY | O_CREAT, 0644);
      ASSERT_GE(fd, 0);
      ASSERT_EQ(::write(fd, "\x01", 1), 1);
      ::close(fd);
    }
  }
  ::close(at);
  ::close(top);
  ASSERT_EQ(::symlink((chain + "hop").c_str(), dir.File("link").c_str()), 0);
  ASSERT_EQ(msgtest::ReadFile(dir.File("link")), (Bytes{1}));  // the system follows it

  try {
    msg::RewriteFile(dir.File("link"), Append);
    ADD_FAILURE() << "rewritten";
  } catch (const msg::MsgError& e) {
    EXPECT_EQ(e.kind(), msg::ErrorKind::CannotResolveLink);
    EXPECT_EQ(e.details().path, dir.File("link"));
  }
  EXPECT_TRUE(fs::is_symlink(dir.File("link")));
  EXPECT_EQ(msgtest::ReadFile(dir.File("link")), (Bytes{1}));
}
#endif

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

// A streamed rewrite: small appends gathered and large ones written at once, bytes
// written over and read back wherever they lie, the whole put in place by Commit. One
// never committed leaves the file and its folder as they were.
TEST(FileRewrite, StreamedRewriteHoldsWhatWasWritten) {
  msgtest::TempDir dir;
  msgtest::WriteFile(dir.File("f"), {1, 2, 3});
  {
    msg::StreamedRewrite never;
    ASSERT_TRUE(never.Open(dir.File("f")));
    never.Append(Bytes(10, 4));
#ifndef _WIN32  // Windows holds the content in memory until Commit
    EXPECT_EQ(FilesIn(dir.path()), 2u);
#endif
  }
  EXPECT_EQ(msgtest::ReadFile(dir.File("f")), (Bytes{1, 2, 3}));
  EXPECT_EQ(FilesIn(dir.path()), 1u);

  msg::StreamedRewrite stream;
  EXPECT_FALSE(stream.Open(dir.File("missing")));
  ASSERT_TRUE(stream.Open(dir.File("f")));
  Bytes expected;
  const auto append = [&](const Bytes& bytes) {
    stream.Append(bytes);
    expected.insert(expected.end(), bytes.begin(), bytes.end());
  };
  for (uint8_t k = 0; k < 200; ++k) append(Bytes(7000, k));  // past the gathered mebibyte
  append(Bytes(size_t{3} << 20, 0xEE));                      // larger than it
  append({5, 6});
  EXPECT_EQ(stream.size(), expected.size());
  stream.WriteAt(0, Bytes{9, 9});
  expected[0] = expected[1] = 9;
  Bytes back(expected.size() - 5);
  stream.ReadAt(5, back);
  EXPECT_TRUE(std::equal(back.begin(), back.end(), expected.begin() + 5));
  EXPECT_EQ(stream.old().size(), 3u);
  stream.Commit();
  EXPECT_EQ(msgtest::ReadFile(dir.File("f")), expected);
  EXPECT_EQ(FilesIn(dir.path()), 1u);
}

// A backup holds the old bytes from then on, whatever is later written in place to the
// file or to another name of it: once the rewrite is done, when the rewrite never
// happens, and when the file had a second name before.
TEST(FileRewrite, BackupKeepsTheOldBytesWhateverIsWrittenInPlaceLater) {
  msgtest::TempDir dir;
  const std::string path = dir.File("f.msg"), bak = path + ".bak";
  msgtest::WriteFile(bak, {7, 7, 7, 7, 7});
  msgtest::WriteFile(path, {1, 2});
  {
    const msg::FileBackup backup(path, bak);
    ASSERT_TRUE(msg::RewriteFile(path, Append));
  }
  msgtest::WriteFile(path, {3});
  EXPECT_EQ(msgtest::ReadFile(bak), (Bytes{1, 2}));

  { const msg::FileBackup backup(path, bak); }  // a rewrite that did not happen
  msgtest::WriteFile(path, {4});
  EXPECT_EQ(msgtest::ReadFile(bak), (Bytes{3}));

#ifndef _WIN32
  const std::string other = dir.File("other.msg");
  fs::create_hard_link(path, other);
  {
    const msg::FileBackup backup(path, bak);
    ASSERT_TRUE(msg::RewriteFile(path, Append));
  }
  msgtest::WriteFile(other, {5});
  EXPECT_EQ(msgtest::ReadFile(bak), (Bytes{4}));
  EXPECT_EQ(msgtest::ReadFile(path), (Bytes{4, 9, 9}));
  EXPECT_EQ(FilesIn(dir.path()), 3u);  // no temporary name left behind
#else
  EXPECT_EQ(FilesIn(dir.path()), 2u);
#endif
}

#ifdef _WIN32
// The attributes that Windows keeps for a file are kept by a rewrite and given to a
// backup; a read-only backup in the way is replaced, as the folder's permissions alone
// decide on POSIX systems.
TEST(FileRewrite, KeepsWindowsAttributes) {
  msgtest::TempDir dir;
  const std::wstring hidden = dir.path().wstring() + L"\\h.msg";
  msgtest::WriteFile(dir.File("h.msg"), {1});
  ASSERT_TRUE(SetFileAttributesW(hidden.c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE));
  ASSERT_TRUE(msg::RewriteFile(dir.File("h.msg"), Append));
  EXPECT_EQ(msgtest::ReadFile(dir.File("h.msg")), (Bytes{1, 9, 9}));
  EXPECT_NE(GetFileAttributesW(hidden.c_str()) & FILE_ATTRIBUTE_HIDDEN, 0u);

  msgtest::WriteFile(dir.File("r.msg"), {2});
  const std::wstring readOnly = dir.path().wstring() + L"\\r.msg";
  ASSERT_TRUE(SetFileAttributesW(readOnly.c_str(), FILE_ATTRIBUTE_READONLY));
  msg::CopyFileReplacing(dir.File("r.msg"), dir.File("r.msg.bak"));
  msg::CopyFileReplacing(dir.File("r.msg"), dir.File("r.msg.bak"));  // over a read-only one
  const std::wstring backup = readOnly + L".bak";
  EXPECT_NE(GetFileAttributesW(backup.c_str()) & FILE_ATTRIBUTE_READONLY, 0u);
  EXPECT_EQ(msgtest::ReadFile(dir.File("r.msg.bak")), (Bytes{2}));
  SetFileAttributesW(readOnly.c_str(), FILE_ATTRIBUTE_NORMAL);
  SetFileAttributesW(backup.c_str(), FILE_ATTRIBUTE_NORMAL);
}

// A file that another program holds open without letting it be deleted cannot be
// replaced: the rewrite says so, naming the file, and leaves it and its folder as
// they were.
TEST(FileRewrite, FileHeldOpenElsewhereIsLeftWhole) {
  msgtest::TempDir dir;
  msgtest::WriteFile(dir.File("f.msg"), {1, 2});
  const std::wstring path = dir.path().wstring() + L"\\f.msg";
  HANDLE other = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                             nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(other, INVALID_HANDLE_VALUE);
  try {
    msg::RewriteFile(dir.File("f.msg"), Append);
    ADD_FAILURE() << "rewritten";
  } catch (const msg::MsgError& e) {
    EXPECT_EQ(e.kind(), msg::ErrorKind::CannotReplace) << e.what();
    EXPECT_EQ(e.details().path, dir.File("f.msg"));
  }
  CloseHandle(other);
  EXPECT_EQ(msgtest::ReadFile(dir.File("f.msg")), (Bytes{1, 2}));
  EXPECT_EQ(FilesIn(dir.path()), 1u);
}

// Paths are UTF-8: a folder and a file named in Chinese are rewritten and copied.
TEST(FileRewrite, ChinesePathsAreUtf8) {
  msgtest::TempDir dir;
  const fs::path folder = dir.path() / fs::path(u8"信息");
  fs::create_directory(folder);
  std::ofstream(folder / fs::path(u8"对话.msg"), std::ios::binary) << '\x01';
  const std::string utf8 =
      dir.path().string() + "\\\xE4\xBF\xA1\xE6\x81\xAF\\\xE5\xAF\xB9\xE8\xAF\x9D.msg";
  ASSERT_TRUE(msg::CanOpenForUpdate(utf8));
  ASSERT_TRUE(msg::RewriteFile(utf8, Append));
  msg::CopyFileReplacing(utf8, utf8 + ".bak");
  std::ifstream back(folder / fs::path(u8"对话.msg.bak"), std::ios::binary);
  const std::string content((std::istreambuf_iterator<char>(back)),
                            std::istreambuf_iterator<char>());
  EXPECT_EQ(content, "\x01\x09\x09");
  EXPECT_EQ(FilesIn(folder), 2u);
}
#endif

}  // namespace
