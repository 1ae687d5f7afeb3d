/*
 * Passes most of the work straight to POSIX calls; the named file a library needs is made in
 * memory, written by the callback through a /proc name, then read back here through the
 * descriptor.
 */
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "msgcore/error/MsgError.h"
#include "msgtool/ToolPlatform.h"

namespace msgtool {

using msg::ErrorDetails;
using msg::ErrorKind;
using msg::MsgError;

void StartProcess(int&, char**&) { std::signal(SIGXFSZ, SIG_IGN); }

std::ptrdiff_t WriteSome(int fd, const char* data, size_t size) { return ::write(fd, data, size); }

std::string CLibraryPath(const std::string& path) { return path; }

// A file in memory, named through /proc.
std::string WrittenToNamedFile(const std::function<bool(const char* name)>& write) {
  const int fd = memfd_create("msgtool-po", MFD_CLOEXEC);
  if (fd < 0)
    throw MsgError(ErrorKind::CannotCreateTemp, ErrorDetails().Path("memfd").System(errno));
  // Closes the descriptor on a throw as well as on return; the memory goes with its last user.
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  const std::string name = "/proc/self/fd/" + std::to_string(fd);
  if (!write(name.c_str())) {
    throw MsgError(ErrorKind::WriteFailed, ErrorDetails().Path(name).System(EIO));
  }
  std::string bytes;
  char buffer[65536];
  // A file of 70,000 bytes comes as 65,536, then 4,464, then 0, which ends the loop; an
  // interrupted read repeats at the same offset.
  for (off_t at = 0;;) {
    const ssize_t n = ::pread(fd, buffer, sizeof buffer, at);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw MsgError(ErrorKind::WriteFailed, ErrorDetails().Path(name).System(errno));
    if (n == 0) break;
    bytes.append(buffer, static_cast<size_t>(n));
    at += n;
  }
  return bytes;
}

std::tm UtcTime(std::time_t time) {
  std::tm utc{};
  gmtime_r(&time, &utc);
  return utc;
}

}  // namespace msgtool
