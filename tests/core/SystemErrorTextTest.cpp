// System error texts: the errno values the file commands meet read in the window's
// language, each its own; any other value falls back to the system's text.
#include "msgcore/SystemErrorText.h"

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
  const int errors[] = {ENOENT,       EACCES, EPERM, EROFS,   ENOSPC, EDQUOT, EIO,    EISDIR,
                        ENOTDIR,      EEXIST, EBUSY, ETXTBSY, EMFILE, ENFILE, ENOMEM, EFBIG,
                        ENAMETOOLONG, ELOOP,  EXDEV, EINVAL,  EAGAIN, EINTR};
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
