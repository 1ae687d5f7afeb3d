#include "msgcore/platform/FileLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "msgcore/platform/ReadOnlyFile.h"
#include "msgcore/platform/WaitForLock.h"

namespace msg {
namespace {

// The reasons flock gives on a file system that takes no lock (some network and FUSE
// file systems): not a fault of this file, and no lock will ever come.
bool TakesNoLock(int err) {
  return err == ENOLCK || err == EOPNOTSUPP || err == ENOTSUP || err == ENOSYS;
}

}  // namespace

FileLock::FileLock(const std::string& path, const LockWait& wait) : limit_(wait.limit) {
  if (path.empty()) return;
  // Each round either locks the file the path names or sees that it was replaced
  // while this process waited; a replacement needs a finished rewrite, so the rounds
  // end unless rewrites follow each other without pause.
  for (int round = 0; round < 1000; ++round) {
    const int fd = ::open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
      error_ = errno;
      return;
    }
    struct stat held {};
    if (::fstat(fd, &held) != 0 || !S_ISREG(held.st_mode)) {
      // No error names a device or a pipe: Refusal says it is no regular file.
      error_ = S_ISDIR(held.st_mode) ? EISDIR : 0;
      ::close(fd);
      return;
    }
    int lockError = 0;
    const LockWaitEnd end = WaitForLock(path, wait, [&] {
      if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return LockTry::Got;
      lockError = errno;
      if (lockError == EWOULDBLOCK || lockError == EINTR) return LockTry::Busy;
      return LockTry::Failed;
    });
    if (end != LockWaitEnd::Got) {
      if (end == LockWaitEnd::Failed && TakesNoLock(lockError)) {
        state_ = State::Unsupported;
        error_ = lockError;
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
        file_ = fd;
        return;
      }
      state_ = end == LockWaitEnd::TimedOut    ? State::TimedOut
               : end == LockWaitEnd::Cancelled ? State::Cancelled
                                               : State::Failed;
      error_ = end == LockWaitEnd::Failed ? lockError : 0;
      ::close(fd);
      return;
    }
    struct stat now {};
    if (::stat(path.c_str(), &now) != 0) {
      error_ = errno;
      ::close(fd);
      return;
    }
    if (now.st_dev == held.st_dev && now.st_ino == held.st_ino) {
      ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
      state_ = State::Held;
      file_ = fd;
      return;
    }
    ::close(fd);  // replaced meanwhile: lock the new file
  }
  state_ = State::TimedOut;  // replaced again and again: as good as held by another
}

std::unique_ptr<ReadOnlyFile> FileLock::OpenLocked(const std::string& path) const {
  const int fd = static_cast<int>(file_);
  struct stat locked {
  }, named{};
  if (file_ == kNoFile || ::fstat(fd, &locked) != 0 || ::stat(path.c_str(), &named) != 0 ||
      locked.st_dev != named.st_dev || locked.st_ino != named.st_ino) {
    return nullptr;
  }
  return std::make_unique<ReadOnlyFile>(file_, path);
}

FileLock::~FileLock() {
  if (file_ != kNoFile)
    ::close(static_cast<int>(file_));  // closing the last descriptor releases the lock
}

}  // namespace msg
