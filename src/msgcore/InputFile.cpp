#include "msgcore/InputFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "msgcore/MsgError.h"

namespace msg {

std::string ReadInputFile(const std::string& path) {
  auto fail = [&](int err) {
    return MsgError(ErrorKind::CannotRead, ErrorDetails().Path(path).System(err));
  };
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw fail(errno);
  std::string content;
  struct stat st {};
  int err = 0;
  if (::fstat(fd, &st) != 0) {
    err = errno;
  } else if (S_ISDIR(st.st_mode)) {
    err = EISDIR;
  } else {
    if (S_ISREG(st.st_mode)) content.reserve(static_cast<size_t>(st.st_size));
    char buffer[65536];
    for (;;) {
      const ssize_t n = ::read(fd, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) err = errno;
      if (n <= 0) break;
      content.append(buffer, static_cast<size_t>(n));
    }
  }
  ::close(fd);
  if (err != 0) throw fail(err);
  return content;
}

}  // namespace msg
