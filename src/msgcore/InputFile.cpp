#include "msgcore/InputFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "msgcore/MsgError.h"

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
    // One byte more than a regular file holds, so that its end is seen without the
    // buffer growing; a pipe's buffer grows as it fills.
    size_t room = S_ISREG(st.st_mode) ? static_cast<size_t>(st.st_size) + 1 : size_t{65536};
    ReserveLarge(content, room);
    for (;;) {
      if (content.size() == room) {
        room *= 2;
        content.reserve(room);
      }
      const size_t have = content.size();
      content.resize(room);
      const ssize_t n = ::read(fd, content.data() + have, room - have);
      content.resize(have + (n > 0 ? static_cast<size_t>(n) : 0));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) err = errno;
      if (n <= 0) break;
    }
  }
  ::close(fd);
  if (err != 0) throw fail(err);
  return content;
}

}  // namespace msg
