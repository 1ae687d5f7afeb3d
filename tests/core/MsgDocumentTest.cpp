// The document's load and write: what a load parses and keeps, that a failed load
// changes nothing, and the bytes a write leaves.
#include "msgcore/edit/MsgDocument.h"

#include <gtest/gtest.h>

#include "msgcore/error/MsgError.h"
#include "support/MsgFixtures.h"

using msg::MsgDocument;
using msgtest::Bytes;

namespace {

// GoogleTest makes a new fixture for each test, so every test starts with a document that has
// loaded nothing. The document is destroyed before the folder, as members go in reverse order.
struct DocumentTest : ::testing::Test {
  msgtest::TempDir dir;
  MsgDocument doc;
};

TEST_F(DocumentTest, StoredLoadParses) {
  std::vector<std::string> texts;
  for (int i = 0; i < 12; ++i) texts.push_back("text" + std::to_string(i));
  msgtest::WriteFile(dir.File("m"), msgtest::StoredFile(texts));
  doc.LoadMsgFile(dir.File("m"));
  EXPECT_EQ(doc.FileName, dir.File("m"));
  EXPECT_EQ(doc.MsgList, texts);
  EXPECT_EQ(doc.MsgCount, 12);
  // The version counts changes of the list, not loads: it is 0 before the first list and 1 after
  // it.
  EXPECT_EQ(doc.ListVersion(), 1u);
  EXPECT_EQ(doc.state(), MsgDocument::State::Stored);
}

TEST_F(DocumentTest, CompressedLoadParsesNothingAndKeepsTheLists) {
  msgtest::WriteFile(dir.File("stored"), msgtest::StoredFile({"a", "b"}));
  // Sizes that differ, 3 and 40, mark the region as compressed. The load does not unpack it, so
  // any three bytes will do here.
  msgtest::WriteFile(dir.File("packed"), msgtest::RawFile(3, 40, {1, 2, 3}));
  doc.LoadMsgFile(dir.File("stored"));
  doc.LoadMsgFile(dir.File("packed"));
  // The list is still that of the file loaded before, while the name and sizes are the new file's.
  // ListMatchesFile is what tells the two situations apart, so code that writes the list must ask
  // it first.
  EXPECT_EQ(doc.MsgList, (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(doc.ListVersion(), 1u);
  EXPECT_TRUE(doc.Data.empty());  // read again by Extract, never held beside the block
  EXPECT_EQ(doc.PackedSize, 3u);
  EXPECT_EQ(doc.UnpackedSize, 40u);
  EXPECT_EQ(doc.state(), MsgDocument::State::Compressed);
  EXPECT_FALSE(doc.ListMatchesFile());
}

TEST_F(DocumentTest, FailedLoadChangesNothing) {
  msgtest::WriteFile(dir.File("good"), msgtest::StoredFile({"a"}));
  // Five messages need a table of 20 bytes after the count, and one byte is there. The sizes given
  // below are equal, 3 and 3, so the region counts as stored and its block is parsed at load.
  Bytes badBlock = {5, 0, 1};  // five messages, no table
  msgtest::WriteFile(dir.File("bad"), msgtest::RawFile(3, 3, badBlock));
  // The data region starts at byte 288, so 100 bytes end inside the header.
  msgtest::WriteFile(dir.File("short"), Bytes(100, 0));
  doc.LoadMsgFile(dir.File("good"));
  // A copy taken before the failing loads, as the document's own bytes are what those loads might
  // change.
  const Bytes data = msgtest::BytesOf(doc.Data);
  const std::pair<const char*, msg::ErrorKind> cases[] = {
      {"bad", msg::ErrorKind::BlockInvalid},
      {"short", msg::ErrorKind::HeaderCut},
      {"missing", msg::ErrorKind::CannotRead},
  };
  // The loads fail at different stages: in the block after the header was read, in the header, and
  // at opening the file. The same document goes through all three, so whatever one of them left
  // behind would show in the checks after it.
  for (const auto& [name, kind] : cases) {
    try {
      doc.LoadMsgFile(dir.File(name));
      ADD_FAILURE() << name << ": loaded";
    } catch (const msg::MsgError& e) {
      EXPECT_EQ(e.kind(), kind) << name;
    }
    EXPECT_EQ(doc.FileName, dir.File("good")) << name;
    EXPECT_EQ(msgtest::BytesOf(doc.Data), data) << name;
    EXPECT_EQ(doc.MsgList, (std::vector<std::string>{"a"})) << name;
    EXPECT_EQ(doc.ListVersion(), 1u) << name;
    EXPECT_EQ(doc.state(), MsgDocument::State::Stored) << name;
  }
}

// A load that leaves the texts unlisted still refuses a bad block, and never passes
// for a document whose list is the file's: a Write of its empty list would empty the
// file.
TEST_F(DocumentTest, UnlistedLoadChecksTheBlockAndListsNothing) {
  msgtest::WriteFile(dir.File("m"), msgtest::StoredFile({"a", "b"}));
  msgtest::WriteFile(dir.File("bad"), msgtest::RawFile(3, 3, {5, 0, 1}));
  msgtest::WriteFile(dir.File("packed"), msgtest::RawFile(3, 40, {1, 2, 3}));
  doc.LoadMsgFile(dir.File("m"), MsgDocument::ListTexts::No);
  EXPECT_EQ(doc.state(), MsgDocument::State::Unlisted);
  EXPECT_FALSE(doc.ListMatchesFile());
  EXPECT_TRUE(doc.MsgList.empty());
  // The block itself is kept even though its texts are not listed, byte for byte as the writer
  // makes it.
  EXPECT_EQ(msgtest::BytesOf(doc.Data), msgtest::BytesOf(msg::BuildMsgBlock({"a", "b"})));
  try {
    doc.LoadMsgFile(dir.File("bad"), MsgDocument::ListTexts::No);
    ADD_FAILURE() << "bad block loaded";
  } catch (const msg::MsgError& e) {
    EXPECT_EQ(e.kind(), msg::ErrorKind::BlockInvalid);
  }
  // The refused load leaves the earlier one in force, including its unlisted state.
  EXPECT_EQ(doc.state(), MsgDocument::State::Unlisted);
  doc.LoadMsgFile(dir.File("packed"), MsgDocument::ListTexts::No);
  EXPECT_EQ(doc.state(), MsgDocument::State::Compressed);
}

TEST_F(DocumentTest, WriteLaysOutBlockAndSizesAndReadsBack) {
  Bytes original = msgtest::StoredFile({"first message", "second"});
  // Known patterns in bytes 0 to 15 and 280 to 287 make it visible if the write touches the header
  // outside the two size fields at 272 to 279.
  for (int i = 0; i < 16; ++i) original[i] = static_cast<uint8_t>(0xF0 + i);
  for (int i = 280; i < 288; ++i) original[i] = 0x99;
  msgtest::WriteFile(dir.File("m"), original);
  doc.LoadMsgFile(dir.File("m"));
  // List and count are separate fields, so an edit made directly on the document sets both.
  doc.MsgList = {"AB"};
  doc.MsgCount = 1;
  ASSERT_TRUE(doc.WriteMsgBlock());
  // 2 for the count, 4 for the offset, 2 for the text and 3 for the terminator make 11. Both sizes
  // are the same because the block is written uncompressed.
  EXPECT_EQ(doc.PackedSize, 11u);
  EXPECT_EQ(doc.UnpackedSize, 11u);

  Bytes file = msgtest::ReadFile(dir.File("m"));
  ASSERT_EQ(file.size(), original.size());  // the shorter block leaves old bytes after FF
  EXPECT_TRUE(std::equal(original.begin(), original.begin() + 272, file.begin()));
  EXPECT_TRUE(std::equal(original.begin() + 280, original.begin() + 288, file.begin() + 280));
  // The header's sizes have their highest byte first, unlike the count and offsets inside the
  // block, which have their lowest first.
  EXPECT_EQ(Bytes(file.begin() + 272, file.begin() + 280), (Bytes{0, 0, 0, 11, 0, 0, 0, 11}));
  // The block fills 288 to 298, and a single FF follows it at 299.
  EXPECT_EQ(Bytes(file.begin() + 288, file.begin() + 300),
            (Bytes{1, 0, 6, 0, 0, 0, 0x41, 0x42, 5, 5, 5, 0xFF}));
  EXPECT_TRUE(std::equal(original.begin() + 300, original.end(), file.begin() + 300));

  // Written twice, the same bytes; loaded again, exactly the texts written.
  ASSERT_TRUE(doc.WriteMsgBlock());
  EXPECT_EQ(msgtest::ReadFile(dir.File("m")), file);
  // The old bytes after the FF do not come back as text, because the size in the header ends the
  // block at 11 bytes.
  doc.LoadMsgFile(dir.File("m"));
  EXPECT_EQ(doc.MsgList, (std::vector<std::string>{"AB"}));
}

TEST_F(DocumentTest, WriteOfNoMessagesAndRefusalWithoutAFile) {
  // Without a file name the write reports failure by its return value, not by an exception.
  EXPECT_FALSE(doc.WriteMsgBlock());  // nothing loaded: empty name
  msgtest::WriteFile(dir.File("m"), msgtest::StoredFile({"x"}));
  doc.LoadMsgFile(dir.File("m"));
  doc.MsgList.clear();
  doc.MsgCount = 0;
  ASSERT_TRUE(doc.WriteMsgBlock());
  Bytes file = msgtest::ReadFile(dir.File("m"));
  // Two sizes of 2, the eight header bytes up to 288 left at zero, a count of 0, and the FF right
  // after it at 290.
  EXPECT_EQ(Bytes(file.begin() + 272, file.begin() + 291),
            (Bytes{0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF}));
}

}  // namespace
