// The sentences whose words follow their details: a file that is no message file is
// called that and a cut one incomplete, "文件没有改动" is said once, and the line of
// what to do comes only where there is something to do.
#include "msgcore/report/ErrorText.h"

#include <gtest/gtest.h>

#include <string>

#include "msgcore/error/MsgError.h"

using msg::ErrorDetails;
using msg::ErrorKind;
using msg::MsgError;

namespace {

size_t Count(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

TEST(ErrorText, NoMessageFileIsNotCalledDamaged) {
  struct Case {
    const char* name;
    MsgError error;
    const char* says;
  };
  const Case cases[] = {
      {"shorter than a header",
       MsgError(ErrorKind::HeaderCut, ErrorDetails().Path("a.txt").Have(11)), "不是消息文件"},
      // A text read as a header: its bytes 272..275 as a size.
      {"a text file",
       MsgError(ErrorKind::RegionCut, ErrorDetails().Path("r.txt").Need(1634624544).Have(1200)),
       "不像消息文件"},
      {"a message file cut in half",
       MsgError(ErrorKind::RegionCut, ErrorDetails().Path("cut.msg").Need(8523).Have(4000)),
       "不完整"},
  };
  for (const Case& c : cases) {
    const std::string text = c.error.what();
    EXPECT_NE(text.find(c.says), std::string::npos) << c.name << ": " << text;
    EXPECT_NE(text.find(c.error.details().path), std::string::npos) << c.name;
  }
}

TEST(ErrorText, NothingChangedIsSaidOnce) {
  const MsgError temp(ErrorKind::CannotCreateTemp, ErrorDetails().Path("s.msg.bak").System(28));
  const MsgError link(ErrorKind::CannotReplace, ErrorDetails().Path("s.msg.bak").System(13));
  for (const MsgError& cause : {temp, link}) {
    const MsgError backup(ErrorKind::BackupFailed, ErrorDetails().Path("s.msg.bak"), cause);
    EXPECT_EQ(Count(backup.what(), "文件没有改动"), 1u) << backup.what();
  }
}

TEST(ErrorText, WhatToDoOnlyWhereThereIsSomethingToDo) {
  EXPECT_FALSE(
      msg::WhatToDoText(MsgError(ErrorKind::ListIndexOutOfBounds, ErrorDetails().Number(-1)))
          .empty());
  EXPECT_TRUE(msg::WhatToDoText(MsgError(ErrorKind::ListIndexOutOfBounds, ErrorDetails().Number(7)))
                  .empty());
  EXPECT_FALSE(msg::WhatToDoText(MsgError(ErrorKind::CannotWrite)).empty());
  EXPECT_TRUE(
      msg::WhatToDoText(MsgError(ErrorKind::CannotWrite, ErrorDetails().Path("s.msg"))).empty());
  EXPECT_TRUE(
      msg::WhatToDoText(MsgError(ErrorKind::FileChanged, ErrorDetails().Path("s.msg"))).empty());
}

}  // namespace
