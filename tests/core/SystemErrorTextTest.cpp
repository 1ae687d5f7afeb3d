// System error texts: the errno values the file commands meet read in the window's
// language, each its own; any other value falls back to the system's text.
#include "msgcore/report/SystemErrorText.h"
#ifdef _WIN32
#include <windows.h>

#include "msgcore/platform/WindowsError.h"
#endif

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <set>
#include <string>

namespace {

bool HasChineseCharacter(const std::string& utf8) {
  // A three-byte UTF-8 sequence whose first byte is E4..E9 lies in U+4000..U+9FFF,
  // the common CJK ideographs.
  for (unsigned char c : utf8)
    if (c >= 0xE4 && c <= 0xE9) return true;
  return false;
}

}  // namespace

TEST(SystemErrorText, CommonFileErrorsHaveTheirOwnChineseText) {
  const int errors[] = {ENOENT, EACCES, EPERM,   EROFS,  ENOSPC, EIO,    EISDIR, ENOTDIR,
                        EEXIST, EBUSY,  ETXTBSY, EMFILE, ENFILE, ENOMEM, EFBIG,  ENAMETOOLONG,
                        ELOOP,  EXDEV,  EINVAL,  EAGAIN, EINTR,  ENOLCK, ENOSYS,
#ifdef EDQUOT  // no Windows error maps to it, and its C runtime lacks it
                        EDQUOT
#endif
  };
  std::set<std::string> seen;
  for (int err : errors) {
    const std::string text = msg::SystemErrorText(err);
    EXPECT_TRUE(HasChineseCharacter(text)) << err << ": " << text;
    seen.insert(text);
  }
  // No two errors share a text: a user can tell "read-only" from "no right".
  EXPECT_EQ(seen.size(), std::size(errors));
  EXPECT_TRUE(HasChineseCharacter(msg::SystemErrorText(EWOULDBLOCK)));
}

TEST(SystemErrorText, OtherValuesFallBackToTheSystemText) {
  for (int err : {ENOTSOCK, ECONNREFUSED, 12345})
    EXPECT_EQ(msg::SystemErrorText(err), std::strerror(err)) << err;
}

#ifdef _WIN32
// A Windows failure is worded as the same failure on Linux: its error code maps to
// the errno value with that meaning.
TEST(SystemErrorText, WindowsErrorsTakeTheTextOfTheirErrno) {
  const struct {
    unsigned long code;
    int err;
  } cases[] = {{ERROR_FILE_NOT_FOUND, ENOENT},   {ERROR_PATH_NOT_FOUND, ENOENT},
               {ERROR_ACCESS_DENIED, EACCES},    {ERROR_SHARING_VIOLATION, EBUSY},
               {ERROR_WRITE_PROTECT, EROFS},     {ERROR_DISK_FULL, ENOSPC},
               {ERROR_HANDLE_DISK_FULL, ENOSPC}, {ERROR_FILENAME_EXCED_RANGE, ENAMETOOLONG},
               {ERROR_NOT_SAME_DEVICE, EXDEV},   {ERROR_NOT_ENOUGH_MEMORY, ENOMEM},
               {ERROR_DIRECTORY, ENOTDIR},       {0x7FFFFFFF, EIO}};
  for (const auto& c : cases) {
    EXPECT_EQ(msg::ErrnoFromWindowsError(c.code), c.err) << c.code;
  }
}
#endif
