// msgtool pack: a stored file is rewritten compressed, its block decoding back exactly,
// the bytes after the data region kept after the stream, the original kept as
// FILE.bak; a block that would not shrink, and a compressed file, are left untouched.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "msgcore/codec/Ls11Encoder.h"
#include "msgcore/error/MsgError.h"
#include "msgcore/format/MsgFile.h"
#include "msgcore/report/ErrorText.h"
#include "support/MsgFixtures.h"
#include "support/RunTool.h"
#include "support/SampleText.h"

using msg::ErrorDetails;
using msg::ErrorKind;
using msg::MsgError;
using msgtest::Bytes;
using msgtest::RunTool;
using msgtest::ShellQuote;
namespace fs = std::filesystem;

namespace {

// Each case packs a stored file and reads it back, then extracts it in place, so that the block is
// checked both as decoded from the stream and as lying plain in the file again.
TEST(MsgToolPack, CompressesAndExtractGivesTheBlockBack) {
  struct Case {
    const char* name;
    std::vector<std::string> texts;
  };
  const Case cases[] = {
      {"no messages", {}},
      {"one short message", {"a"}},
      {"sample text", msgtest::SampleText(3).Messages(300, 400)},
  };
  for (const Case& c : cases) {
    msgtest::TempDir dir;
    const std::string path = dir.File("game.msg");
    // Built apart from the tool, the block is the one reference for the sizes and for both
    // readings below.
    const Bytes block = msg::BuildMsgBlock(c.texts);
    // After the region: the writer's FF marker and bytes of an older, longer block.
    const Bytes tail = {0xFF, 'o', 'l', 'd'};
    // Both sizes are the block's length, as the data goes in uncompressed; the tail lies outside
    // them, so only its bytes at the end of the file can show that it was kept.
    const Bytes original = msgtest::Concat(
        {msgtest::BuildMsgFile(msgtest::TestDict(), static_cast<uint32_t>(block.size()),
                               static_cast<uint32_t>(block.size()), block),
         tail});
    msgtest::WriteFile(path, original);

    auto run = RunTool("pack " + ShellQuote(path));
    ASSERT_EQ(run.exitCode, 0) << c.name << ": " << run.err;
    const msg::MsgFileContent packed = msg::ReadMsgFile(path);
    EXPECT_FALSE(packed.IsStored()) << c.name;
    EXPECT_EQ(packed.UnpackedSize, block.size()) << c.name;
    // The expected report takes the packed size from the file just written, so the test holds
    // whatever length the encoder reaches.
    EXPECT_EQ(run.out, msg::PackDoneText(path, block.size(), packed.PackedSize) + "\n");
    EXPECT_EQ(msgtest::ReadFile(path + ".bak"), original) << c.name;
    const Bytes now = msgtest::ReadFile(path);
    // The exact sum shows that nothing of the longer stored data is left between the stream and
    // the tail, which a file overwritten but not shortened would have.
    EXPECT_EQ(now.size(), msg::kHeaderSize + packed.PackedSize + tail.size()) << c.name;
    EXPECT_TRUE(std::equal(tail.begin(), tail.end(), now.end() - 4)) << c.name;
    EXPECT_EQ(msgtest::BytesOf(msg::ReadMessageBlock(path)), block) << c.name;

    // The backup that pack made is still beside the file here, and extract has to succeed all the
    // same.
    auto extract = RunTool("extract " + ShellQuote(path));
    ASSERT_EQ(extract.exitCode, 0) << c.name << ": " << extract.err;
    // Data is compared as it lies in the file, with no decoding, so this holds only if extract
    // really wrote the plain block.
    EXPECT_EQ(msgtest::BytesOf(msg::ReadMsgFile(path).Data), block) << c.name;
  }
  // The sample's block shrinks to well under its size.
  msgtest::TempDir dir;
  const std::string path = dir.File("big.msg");
  const Bytes stored = msgtest::StoredFile(msgtest::SampleText(3).Messages(300, 400));
  msgtest::WriteFile(path, stored);
  ASSERT_EQ(RunTool("pack " + ShellQuote(path)).exitCode, 0);
  // Whole files are compared, header included: a stored file of 4000 bytes would have to come out
  // under 3000.
  EXPECT_LT(msgtest::ReadFile(path).size(), stored.size() * 3 / 4);
}

// Random bytes take longer codes than eight bits each: packed, the file would grow.
TEST(MsgToolPack, KeepsAnIncompressibleBlockStored) {
  // The fixed seed gives the same bytes on every run, so the block cannot shrink by chance in one
  // of them.
  std::mt19937 rng(28);
  std::string text(3000, ' ');
  // The remainder runs from 0 to 249, so the bytes run from 0x06 to 0xFF.
  for (char& c : text) c = static_cast<char>(0x06 + rng() % 0xFA);  // never the terminator
  msgtest::TempDir dir;
  const std::string path = dir.File("noise.msg");
  // The second text repeats the first 100 bytes of the first, so the encoder has something to
  // match, yet too little to make up for the rest.
  const std::vector<std::string> texts = {text, text.substr(0, 100)};
  const Bytes stored = msgtest::StoredFile(texts);
  msgtest::WriteFile(path, stored);
  const Bytes block = msg::BuildMsgBlock(texts);
  const size_t packed = msg::Ls11Encode(block).Stream.size();
  // This checks the premise, not the tool: should the encoder ever shrink this block, the test
  // stops here instead of blaming pack.
  ASSERT_GE(packed, block.size());

  auto run = RunTool("pack " + ShellQuote(path));
  // Keeping the block stored counts as success: the exit code is 0 and the reason goes to the
  // standard output, not to the errors.
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out, msg::PackKeptStoredText(path, block.size(), packed) + "\n");
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(msgtest::ReadFile(path), stored);
  EXPECT_FALSE(fs::exists(path + ".bak"));
}

TEST(MsgToolPack, RefusesACompressedFileAndAnInvalidBlock) {
  msgtest::TempDir dir;
  const std::string packed = dir.File("packed.msg"), broken = dir.File("broken.msg");
  msgtest::WriteFile(packed, msgtest::CompressedFile({"a", "b"}));
  // The sizes agree with the three bytes of data, so it is the block's content that has to be
  // refused.
  msgtest::WriteFile(broken, msgtest::RawFile(3, 3, {9, 0, 0}));
  for (const std::string& path : {packed, broken}) {
    const Bytes before = msgtest::ReadFile(path);
    auto run = RunTool("pack " + ShellQuote(path));
    EXPECT_EQ(run.exitCode, 1) << path;
    EXPECT_EQ(msgtest::ReadFile(path), before) << path;
    EXPECT_FALSE(fs::exists(path + ".bak")) << path;
  }
  // The first refusal left the file as it was, so a second run meets the same error; only the
  // compressed file has its wording checked.
  EXPECT_EQ(
      RunTool("pack " + ShellQuote(packed)).err,
      "msgtool: " +
          std::string(MsgError(ErrorKind::AlreadyCompressed, ErrorDetails().Path(packed)).what()) +
          "\n");
}

}  // namespace
