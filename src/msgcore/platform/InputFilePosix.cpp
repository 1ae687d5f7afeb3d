/*
 * Reads an input through one descriptor. The file type from fstat decides between refusing and
 * reading, and a failing call leaves its errno in err, so that the descriptor is closed before the
 * error is thrown.
 */
#include "msgcore/platform/InputFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "msgcore/error/MsgError.h"
#include "msgcore/platform/ReadToEnd.h"

namespace msg {

ByteBuffer ReadInputFile(const std::string& path) {
  auto fail = [&](int err) {
    return MsgError(ErrorKind::CannotRead, ErrorDetails().Path(path).System(err));
  };
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw fail(errno);
  ByteBuffer content;
  struct stat st {};
  int err = 0;
  if (::fstat(fd, &st) != 0) {
    err = errno;
  } else if (S_ISDIR(st.st_mode)) {
    err = EISDIR;
  } else {
    // The extra byte also keeps a file that reports size 0 at room 1: ReadToEnd grows by doubling,
    // and 0 would stay 0.
    const size_t expected =
        S_ISREG(st.st_mode) ? static_cast<size_t>(st.st_size) + 1 : size_t{65536};
    ReadToEnd(content, expected, [&](uint8_t* into, size_t room) -> std::ptrdiff_t {
      ssize_t n = 0;
      do {
        n = ::read(fd, into, room);
      } while (n < 0 && errno == EINTR);
      if (n < 0) err = errno;
      return n;
    });
  }
  ::close(fd);
  if (err != 0) throw fail(err);
  return content;
}

}  // namespace msg
