#include "msgcore/platform/FileLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "msgcore/platform/ReadOnlyFile.h"

namespace msg {

FileLock::FileLock(const std::string& path) {
  if (path.empty()) return;
  // Each round either locks the file the path names or sees that it was replaced
  // while this process waited; a replacement needs a finished rewrite, so the rounds
  // end unless rewrites follow each other without pause.
  for (int round = 0; round < 1000; ++round) {
    const int fd = ::open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return;
    struct stat held {};
    if (::fstat(fd, &held) != 0 || !S_ISREG(held.st_mode)) {
      ::close(fd);
      return;
    }
    int locked;
    do {
      locked = ::flock(fd, LOCK_EX);
    } while (locked != 0 && errno == EINTR);
    struct stat now {};
    if (locked != 0 || ::stat(path.c_str(), &now) != 0) {
      ::close(fd);
      return;
    }
    if (now.st_dev == held.st_dev && now.st_ino == held.st_ino) {
      ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
      held_ = fd;
      return;
    }
    ::close(fd);  // replaced meanwhile: lock the new file
  }
}

std::unique_ptr<ReadOnlyFile> FileLock::OpenLocked(const std::string& path) const {
  const int fd = static_cast<int>(held_);
  struct stat locked {
  }, named{};
  if (held_ == kNoFile || ::fstat(fd, &locked) != 0 || ::stat(path.c_str(), &named) != 0 ||
      locked.st_dev != named.st_dev || locked.st_ino != named.st_ino) {
    return nullptr;
  }
  return std::make_unique<ReadOnlyFile>(held_, path);
}

FileLock::~FileLock() {
  if (held_ != kNoFile)
    ::close(static_cast<int>(held_));  // closing the last descriptor releases the lock
}

}  // namespace msg
