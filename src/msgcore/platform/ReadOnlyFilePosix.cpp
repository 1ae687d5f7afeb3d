/*
 * Takes a descriptor by path, by handle or on loan, checks with fstat that it is a regular file,
 * and then reads it with pread, which names its offset in each call and leaves the descriptor's
 * own position alone. The three constructors share Inspect, and failing system calls go through
 * Fail, which gives up the descriptor before it throws.
 */
#include "msgcore/platform/ReadOnlyFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "msgcore/error/MsgError.h"
#include "msgcore/platform/LargeBuffer.h"

namespace msg {

namespace {

int Fd(NativeFile file) { return static_cast<int>(file); }

}  // namespace

ReadOnlyFile::ReadOnlyFile(const std::string& path) : path_(path), owned_(true) {
  fd_ = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd_ < 0) Fail(errno);
  Inspect();
  // A regular file: reads may block again (a network file system's reads wait).
  ::fcntl(Fd(fd_), F_SETFL, ::fcntl(Fd(fd_), F_GETFL) & ~O_NONBLOCK);
}

ReadOnlyFile::ReadOnlyFile(FileHandle file, const std::string& path)
    : path_(path), fd_(file.Release()), owned_(true) {
  Inspect();
}

ReadOnlyFile::ReadOnlyFile(NativeFile file, const std::string& path) : path_(path), fd_(file) {
  Inspect();
}

ReadOnlyFile::~ReadOnlyFile() {
  if (owned_ && fd_ >= 0) ::close(Fd(fd_));
}

void ReadOnlyFile::Inspect() {
  struct stat st {};
  if (::fstat(Fd(fd_), &st) != 0) Fail(errno);
  if (S_ISDIR(st.st_mode)) Fail(EISDIR);
  if (!S_ISREG(st.st_mode)) {
    // Zero is no errno: it makes Fail throw NotRegularFile instead of CannotRead.
    Fail(0);
  }
  size_ = static_cast<uint64_t>(st.st_size);
  metadata_ = {st.st_mode, st.st_uid, st.st_gid, 0};
  mtimeSeconds_ = static_cast<int64_t>(st.st_mtim.tv_sec);
  mtimeNanoseconds_ = static_cast<int64_t>(st.st_mtim.tv_nsec);
}

// Closes an owned descriptor here because a constructor that throws gets no destructor call.
// Clearing fd_ then keeps the destructor from closing it again after a failed read.
void ReadOnlyFile::Fail(int err) {
  if (owned_ && fd_ >= 0) ::close(Fd(fd_));
  fd_ = kNoFile;
  if (err == 0) throw MsgError(ErrorKind::NotRegularFile, ErrorDetails().Path(path_));
  throw MsgError(ErrorKind::CannotRead, ErrorDetails().Path(path_).System(err));
}

void ReadOnlyFile::ReadAt(uint64_t offset, uint8_t* out, size_t count) {
  size_t got = 0;
  while (got < count) {
    ssize_t n = ::pread(Fd(fd_), out + got, count - got, static_cast<off_t>(offset + got));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) Fail(errno);
    if (n == 0) {
      throw MsgError(ErrorKind::FileShrank, ErrorDetails().Path(path_).Offset(offset + got));
    }
    got += static_cast<size_t>(n);
  }
}

// Reads at most the size that Inspect recorded, so bytes appended since are left out; the last
// resize drops the tail that a shrunken file did not fill.
std::vector<uint8_t> ReadOnlyFile::ReadAll() {
  std::vector<uint8_t> out;
  ReserveLarge(out, static_cast<size_t>(size_));
  out.resize(static_cast<size_t>(size_));
  size_t got = 0;
  while (got < out.size()) {
    ssize_t n = ::pread(Fd(fd_), out.data() + got, out.size() - got, static_cast<off_t>(got));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) Fail(errno);
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  out.resize(got);
  return out;
}

}  // namespace msg
