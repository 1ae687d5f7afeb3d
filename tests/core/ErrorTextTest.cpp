// The sentences whose words follow their details: a file that is no message file is
// called that and a cut one incomplete, "文件没有改动" is said once, and the line of
// what to do comes only where there is something to do; a file shown in another display
// mode is told the option that goes from the mode used to the mode it was made in.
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

// The modes by DisplayMode's values: 0 table, 1 full (the table's, with --full alone),
// 2 reading (neither option).
TEST(ErrorText, AnotherModeIsToldTheOptionThatReachesIt) {
  struct Case {
    uint64_t made, used;
    const char* fix;
  };
  const Case cases[] = {
      {0, 2, "请加上 --table 重新运行"},
      {1, 2, "请加上 --full 重新运行"},
      {2, 0, "请去掉 --table 重新运行"},
      {2, 1, "请去掉 --full（和 --table）重新运行"},
      {0, 1, "请只用 --table（去掉 --full）重新运行"},
      {1, 0, "请加上 --full 重新运行"},
  };
  for (const Case& c : cases) {
    const std::string text =
        MsgError(ErrorKind::OtherDisplayMode, ErrorDetails().Path("a.po").Have(c.made).Need(c.used))
            .what();
    EXPECT_NE(text.find(c.fix), std::string::npos) << c.made << " " << c.used << ": " << text;
    EXPECT_EQ(Count(text, "文件没有改动"), 1u) << text;
  }
  // The same fix where only some entries' sources match in another mode.
  ErrorDetails sources = ErrorDetails().Path("a.csv").Have(2);
  sources.entries = {{2, 1, 0, "??", "网", 0}, {3, 2, 1, "x", "y", -1}};
  const std::string text = MsgError(ErrorKind::SourceMismatch, sources).what();
  EXPECT_EQ(Count(text, "在表格模式下相符：请加上 --table 再导入"), 1u) << text;
  EXPECT_NE(
      msg::ErrorSentence(MsgError(ErrorKind::ReadingUnavailable, ErrorDetails().Text("--table")))
          .find("请用 --table"),
      std::string::npos);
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
