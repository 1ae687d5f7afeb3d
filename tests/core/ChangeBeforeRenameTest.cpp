// A program that takes no lock and changes the file after the change check, while the
// new content is being written, is caught by the last look before the rename: every
// rewrite is refused as FileChanged and the other program's file stays as it made it.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "msgcore/edit/MsgDocument.h"
#include "msgcore/edit/MsgEditor.h"
#include "msgcore/error/MsgError.h"
#include "msgcore/text/Jislib.h"
#include "support/MsgFixtures.h"
#include "support/RewritingCommands.h"
#include "support/TestFiles.h"

namespace fs = std::filesystem;
using msg::ErrorKind;
using msgtest::Bytes;

namespace {

using Command = msgtest::RewritingCommand;
using msgtest::RewritingCommands;

// The temporary files that rewrites leave beside `dir`'s files while they run.
size_t Temporaries(const fs::path& dir) {
  size_t n = 0;
  for (const auto& entry : fs::directory_iterator(dir)) {
    n += entry.path().filename().string().find(".msgedit-") != std::string::npos;
  }
  return n;
}

class ChangeBeforeRename : public ::testing::Test {
 protected:
  msg::TJisTable tables_;
  msgtest::TempDir dir_;
};

TEST_F(ChangeBeforeRename, EveryRewriteKeepsTheOtherProgramsChange) {
  const Bytes theirs = msgtest::StoredFile({"theirs"});
  // Written in place, or saved as a new file renamed over the old one.
  const struct {
    const char* name;
    std::function<void(const std::string& path)> change;
  } changes[] = {
      {"in place", [&](const std::string& path) { msgtest::WriteFile(path, theirs); }},
      {"renamed over",
       [&](const std::string& path) {
         msgtest::WriteFile(path + ".new", theirs);
         fs::rename(path + ".new", path);
       }},
  };
  for (const Command& c : RewritingCommands()) {
    for (const auto& change : changes) {
      SCOPED_TRACE(std::string(c.name) + ", " + change.name);
      const std::string path = dir_.File(std::string(c.name) + ".msg");
      msgtest::WriteFile(path, c.file);
      msg::MsgEditor editor;
      size_t temporaries = 0;
      editor.SetBeforeReplace([&] {
        temporaries = Temporaries(dir_.path());
        change.change(path);
      });
      const std::optional<msg::MsgError> refusal = c.run(editor, path);
      EXPECT_EQ(temporaries, 1u);  // the new content was made, not yet renamed
      ASSERT_TRUE(refusal.has_value());
      EXPECT_EQ(refusal->kind(), ErrorKind::FileChanged);
      EXPECT_EQ(refusal->details().path, path);
      EXPECT_EQ(msgtest::ReadFile(path), theirs);
      EXPECT_EQ(Temporaries(dir_.path()), 0u);
    }
  }
}

// The look finds no change where there is none: each rewrite goes on.
TEST_F(ChangeBeforeRename, UnchangedFileIsRewritten) {
  for (const Command& c : RewritingCommands()) {
    SCOPED_TRACE(c.name);
    const std::string path = dir_.File(std::string(c.name) + ".msg");
    msgtest::WriteFile(path, c.file);
    msg::MsgEditor editor;
    int looks = 0;
    editor.SetBeforeReplace([&] { ++looks; });
    const std::optional<msg::MsgError> refusal = c.run(editor, path);
    EXPECT_FALSE(refusal.has_value()) << refusal->what();
    EXPECT_EQ(looks, 1);
    EXPECT_NE(msgtest::ReadFile(path), c.file);
  }
}

// Overwriting a changed file, as the window's 覆盖 asks, still looks at the file as it
// was when the user chose, and refuses a change made after that.
TEST_F(ChangeBeforeRename, OverwriteLooksAtTheFileItChoseToOverwrite) {
  const std::string path = dir_.File("s.msg");
  msgtest::WriteFile(path, msgtest::StoredFile({"a", "b"}));
  msg::MsgEditor editor;
  editor.LoadFile(path);
  editor.ReplaceTexts({{1, "new"}}, {}, msg::DisplayMode::Table);
  msgtest::WriteFile(path, msgtest::StoredFile({"changed"}));
  ASSERT_EQ(editor.Write().refusal->kind(), ErrorKind::FileChanged);
  const Bytes later = msgtest::StoredFile({"changed again"});
  editor.SetBeforeReplace([&] { msgtest::WriteFile(path, later); });
  const msg::CommandResult r = editor.Write(true);
  ASSERT_FALSE(r.Done());
  EXPECT_EQ(r.refusal->kind(), ErrorKind::FileChanged);
  EXPECT_EQ(msgtest::ReadFile(path), later);
}

}  // namespace
