// Pack reads the file back once it has replaced it; when that read fails, the failure
// says that the file is packed and where its backup is, then what failed.
#include <gtest/gtest.h>

#include <filesystem>

#include "msgcore/edit/MsgEditor.h"
#include "msgcore/error/MsgError.h"
#include "msgcore/format/ByteOrder.h"
#include "msgcore/format/MsgFile.h"
#include "support/MsgFixtures.h"
#include "support/TestFiles.h"

namespace fs = std::filesystem;

namespace {

TEST(PackReadBack, FailedReadSaysTheFileIsPacked) {
  msgtest::TempDir dir;
  const std::string path = dir.File("s.msg");
  const msgtest::Bytes original = msgtest::StoredFile(std::vector<std::string>(50, "abcabcabc"));
  msgtest::WriteFile(path, original);
  msg::MsgEditor editor;
  editor.LoadFile(path, msg::MsgDocument::ListTexts::No);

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
    editor.Pack();
  } catch (const msg::MsgError& e) {
    failure = e;
  }

  ASSERT_TRUE(failure.has_value());
  EXPECT_EQ(failure->kind(), msg::ErrorKind::FailedAfterWrite) << failure->what();
  EXPECT_EQ(failure->details().path, path);
  EXPECT_EQ(failure->details().text, path + ".bak");
  ASSERT_NE(failure->cause(), nullptr);
  EXPECT_EQ(failure->cause()->kind(), msg::ErrorKind::RegionCut);
  // The header in place is the packed one: its two sizes differ.
  const msgtest::Bytes now = msgtest::ReadFile(path);
  ASSERT_EQ(now.size(), msg::kHeaderSize);
  EXPECT_NE(msg::ReadBe32(now.data() + msg::kPackedSizeOffset),
            msg::ReadBe32(now.data() + msg::kUnpackedSizeOffset));
  EXPECT_EQ(msgtest::ReadFile(path + ".bak"), original);
  EXPECT_EQ(editor.document().state(), msg::MsgDocument::State::Empty);
}

}  // namespace
