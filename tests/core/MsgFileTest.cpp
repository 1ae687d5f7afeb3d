// The message file: the header's fields, the stored/compressed decision, and the
// refusal of files that do not hold what their header promises.
#include "msgcore/format/MsgFile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <optional>

#include "msgcore/error/MsgError.h"
#include "msgcore/format/ByteOrder.h"
#include "msgcore/format/MsgBlock.h"
#include "msgcore/report/SystemErrorText.h"
#include "support/MsgFixtures.h"

using msg::MsgError;
using msg::ReadMsgFile;
using msgtest::Bytes;

namespace {

// The refusal of `path`'s load; a kind no load gives when it was accepted.
MsgError ErrorOf(const std::string& path) {
  try {
    ReadMsgFile(path);
  } catch (const MsgError& e) {
    return e;
  }
  return MsgError(msg::ErrorKind::NoFileChosen);
}

TEST(MsgFileRead, SizesAreBigEndianAndDictIsBytes16To271) {
  msgtest::TempDir dir;
  Bytes file = msgtest::RawFile(0, 0, {});
  for (int i = 0; i < 16; ++i) file[i] = 0xEE;  // never interpreted
  file[272] = 0x00;
  file[273] = 0x00;
  file[274] = 0x01;
  file[275] = 0x2C;
  file[276] = 0x01;
  file[277] = 0x02;
  file[278] = 0x03;
  file[279] = 0x04;
  file.resize(288 + 300, 0x77);
  file.push_back(0xAB);  // past the data region: not part of the document
  msgtest::WriteFile(dir.File("m"), file);

  auto content = ReadMsgFile(dir.File("m"));
  EXPECT_EQ(content.PackedSize, 300u);
  EXPECT_EQ(content.UnpackedSize, 0x01020304u);
  EXPECT_FALSE(content.IsStored());
  EXPECT_EQ(msgtest::BytesOf(content.Data), Bytes(300, 0x77));
  EXPECT_EQ(content.Dict, msgtest::TestDict());
}

TEST(MsgFileRead, EqualSizesMeanStored) {
  msgtest::TempDir dir;
  msgtest::WriteFile(dir.File("m"), msgtest::StoredFile({"AB"}));
  auto content = ReadMsgFile(dir.File("m"));
  EXPECT_TRUE(content.IsStored());
  EXPECT_EQ(content.PackedSize, 11u);
  EXPECT_EQ(content.Data.size(), 11u);  // the FF after the block is not read
}

TEST(MsgFileRead, RefusesWhatCannotBeReadWithPathAndReason) {
  using msg::ErrorKind;
  msgtest::TempDir dir;
  msgtest::WriteFile(dir.File("short"), Bytes(287, 0));
  msgtest::WriteFile(dir.File("cut"), msgtest::RawFile(100, 200, Bytes(99, 0)));
  // A header promising 4 GB: refused before any buffer is sized from it.
  msgtest::WriteFile(dir.File("huge"), msgtest::RawFile(0xFFFFFFFF, 1, Bytes(10, 0)));
  std::filesystem::create_directory(dir.File("folder"));
  struct Case {
    const char* name;
    ErrorKind kind;
    int systemError;
    uint64_t need, have;
  };
  const Case cases[] = {
      {"missing", ErrorKind::CannotRead, ENOENT, 0, 0},
      {"folder", ErrorKind::CannotRead, EISDIR, 0, 0},
      {"short", ErrorKind::HeaderCut, 0, 0, 287},
      {"cut", ErrorKind::RegionCut, 0, 100, 387},
      {"huge", ErrorKind::RegionCut, 0, 0xFFFFFFFF, 298},
  };
  for (const Case& c : cases) {
    const MsgError error = ErrorOf(dir.File(c.name));
    EXPECT_EQ(error.kind(), c.kind) << c.name << ": " << error.what();
    EXPECT_EQ(error.details().path, dir.File(c.name)) << c.name;
    EXPECT_EQ(error.details().systemError, c.systemError) << c.name;
    EXPECT_EQ(error.details().need, c.need) << c.name;
    EXPECT_EQ(error.details().have, c.have) << c.name;
  }
}

// Bytes this process has read through system calls so far, where the system says.
std::optional<uint64_t> BytesRead() {
  std::ifstream io("/proc/self/io");
  for (std::string key; io >> key;) {
    uint64_t value = 0;
    io >> value;
    if (key == "rchar:") return value;
  }
  return std::nullopt;
}

// What info reports takes the header and the offset table alone: a sparse stored file
// of 64 MiB (1,024 empty messages of 64 KiB spans, as truncate leaves them) is counted
// from a few kilobytes, where a load reads every byte.
TEST(MsgFileSummary, ReadsOnlyTheHeaderAndTheOffsetTable) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows keeps no count of the bytes a process read in /proc";
#endif
  if (!BytesRead()) GTEST_SKIP() << "the system does not count the bytes read";
  msgtest::TempDir dir;
  constexpr size_t kCount = 1024;
  constexpr size_t kSpan = 65536;
  const size_t size = 2 + 4 * kCount + kCount * kSpan;
  Bytes block(2 + 4 * kCount);
  msg::WriteLe16(block.data(), kCount);
  for (size_t n = 0; n < kCount; ++n) {
    msg::WriteLe32(block.data() + 2 + 4 * n, static_cast<uint32_t>(2 + 4 * kCount + n * kSpan));
  }
  const std::string path = dir.File("sparse.msg");
  msgtest::WriteFile(
      path, msgtest::RawFile(static_cast<uint32_t>(size), static_cast<uint32_t>(size), block));
  std::filesystem::resize_file(path, msg::kHeaderSize + size);

  const uint64_t before = *BytesRead();
  const msg::MsgFileSummary summary = msg::ReadMsgFileSummary(path);
  const uint64_t summaryRead = *BytesRead() - before;
  EXPECT_EQ(summary.MsgCount, kCount);
  EXPECT_TRUE(summary.IsStored());
  EXPECT_EQ(summary.PackedSize, size);
  EXPECT_LT(summaryRead, 64u << 10);

  const uint64_t loadFrom = *BytesRead();
  const msg::MsgFileContent whole = ReadMsgFile(path);
  EXPECT_GE(*BytesRead() - loadFrom, size);
  EXPECT_EQ(msg::CheckMsgBlock(whole.Data), summary.MsgCount);
}

TEST(MsgFileWrite, SizeFieldsAreWrittenBigEndianAt272) {
  Bytes file(300, 0xCC);
  msg::WriteSizeFields(file, 11, 11);
  EXPECT_EQ(Bytes(file.begin() + 272, file.begin() + 280), (Bytes{0, 0, 0, 0x0B, 0, 0, 0, 0x0B}));
  EXPECT_EQ(file[271], 0xCC);
  EXPECT_EQ(file[280], 0xCC);
}

// WriteBackUnpacked on a file of 288 + P bytes: the header's packed size takes the
// unpacked size's bytes, the region holds the new block, and the file never shrinks.
TEST(MsgFileWrite, WriteBackUnpackedGrowsOrKeepsTheFile) {
  struct Case {
    uint32_t packed, unpacked;
  };
  // The last keeps a tail of several of the pieces that it is copied in.
  for (Case c : {Case{4, 9}, Case{9, 4}, Case{(5u << 19) + 13, 9}}) {
    msgtest::TempDir dir;
    Bytes region(c.packed);
    for (size_t i = 0; i < region.size(); ++i) region[i] = static_cast<uint8_t>(i * 7 + i / 251);
    Bytes original = msgtest::RawFile(c.packed, c.unpacked, region);
    for (int i = 0; i < 16; ++i) original[i] = static_cast<uint8_t>(0xA0 + i);
    for (int i = 280; i < 288; ++i) original[i] = 0x5A;
    msgtest::WriteFile(dir.File("m"), original);

    Bytes unpacked(c.unpacked, 0x22);
    ASSERT_TRUE(msg::WriteBackUnpacked(dir.File("m"), unpacked));
    Bytes now = msgtest::ReadFile(dir.File("m"));
    ASSERT_EQ(now.size(), 288 + std::max(c.packed, c.unpacked));
    EXPECT_TRUE(std::equal(original.begin(), original.begin() + 272, now.begin()));
    EXPECT_TRUE(std::equal(original.begin() + 276, original.begin() + 288, now.begin() + 276));
    EXPECT_TRUE(std::equal(now.begin() + 272, now.begin() + 276, now.begin() + 276));
    EXPECT_TRUE(std::equal(unpacked.begin(), unpacked.end(), now.begin() + 288));
    if (c.packed > c.unpacked) {
      EXPECT_TRUE(std::equal(now.begin() + 288 + c.unpacked, now.end(),
                             original.begin() + 288 + c.unpacked, original.end()));
    }
    auto reloaded = ReadMsgFile(dir.File("m"));
    EXPECT_TRUE(reloaded.IsStored());
    EXPECT_EQ(msgtest::BytesOf(reloaded.Data), unpacked);
  }
}

TEST(MsgFileWrite, WriteBackUnpackedRefusesFileThatCannotBeOpenedForUpdate) {
  msgtest::TempDir dir;
  EXPECT_FALSE(msg::WriteBackUnpacked(dir.File("missing"), Bytes{1, 2}));
  EXPECT_FALSE(std::filesystem::exists(dir.File("missing")));
  EXPECT_FALSE(msg::WriteBackUnpacked("", Bytes{1, 2}));
}

}  // namespace
