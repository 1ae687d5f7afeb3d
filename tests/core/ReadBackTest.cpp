// Pack and Write as read the file back once it is in place; when that read fails, the
// failure says that the file was written (and where the backup is), then what failed.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "msgcore/edit/MsgEditor.h"
#include "msgcore/error/MsgError.h"
#include "msgcore/format/ByteOrder.h"
#include "msgcore/format/MsgFile.h"
#include "support/MsgFixtures.h"
#include "support/TestFiles.h"

namespace fs = std::filesystem;

namespace {

TEST(ReadBack, FailedReadSaysTheFileWasWritten) {
  const msgtest::Bytes original = msgtest::StoredFile(std::vector<std::string>(50, "abcabcabc"));
  const struct {
    const char* name;
    const char* written;  // the file the command writes
    const char* backup;   // its backup, or "" for none
    bool packed;          // the header in place is a compressed file's
    bool keepsFile;       // the editor still holds the file it loaded
  } cases[] = {
      {"pack", "s.msg", "s.msg.bak", true, false},
      {"write as", "copy.msg", "", false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    msgtest::TempDir dir;
    const std::string path = dir.File("s.msg");
    const std::string written = dir.File(c.written);
    msgtest::WriteFile(path, original);
    msg::MsgEditor editor;
    editor.LoadFile(path);

    // Just before the rename, the new file is cut after its header, as another program
    // might cut it once it is in place: the rename goes through, the read after it fails.
    editor.SetBeforeReplace([&] {
      for (const auto& entry : fs::directory_iterator(dir.path())) {
        if (entry.path().filename().string().find(".msgedit-") != std::string::npos) {
          fs::resize_file(entry.path(), msg::kHeaderSize);
        }
      }
    });
    std::optional<msg::MsgError> failure;
    try {
      if (c.packed) {
        editor.Pack();
      } else {
        editor.WriteAs(written);
      }
    } catch (const msg::MsgError& e) {
      failure = e;
    }

    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->kind(), msg::ErrorKind::FailedAfterWrite) << failure->what();
    EXPECT_EQ(failure->details().path, written);
    EXPECT_EQ(failure->details().text, c.backup[0] ? dir.File(c.backup) : "");
    ASSERT_NE(failure->cause(), nullptr);
    EXPECT_EQ(failure->cause()->kind(), msg::ErrorKind::RegionCut);
    const msgtest::Bytes now = msgtest::ReadFile(written);
    ASSERT_EQ(now.size(), msg::kHeaderSize);
    EXPECT_EQ(msg::ReadBe32(now.data() + msg::kPackedSizeOffset) !=
                  msg::ReadBe32(now.data() + msg::kUnpackedSizeOffset),
              c.packed);
    if (c.backup[0]) {
      EXPECT_EQ(msgtest::ReadFile(dir.File(c.backup)), original);
    }
    EXPECT_EQ(editor.document().FileName, c.keepsFile ? path : "");
  }
}

}  // namespace
