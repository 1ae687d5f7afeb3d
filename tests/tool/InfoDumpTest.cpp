// msgtool info and dump: their output is a contract for scripts, and every failure
// is one line on stderr naming the file, with exit code 1 (2 for usage errors).
#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <cerrno>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "msgcore/error/MsgError.h"
#include "support/MsgFixtures.h"
#include "support/RunTool.h"

using msgtest::Bytes;
using msgtest::RunTool;
using msgtest::ShellQuote;

namespace {

// Counts line feeds, so a last line without one is not counted: "a\nb" gives 1 and "a" gives 0. An
// expected count of 1 therefore also requires the message to end its line.
size_t Lines(const std::string& s) {
  return static_cast<size_t>(std::count(s.begin(), s.end(), '\n'));
}

TEST(MsgToolInfo, StoredAndCompressedFiles) {
  msgtest::TempDir dir;
  msgtest::WriteFile(dir.File("stored"), msgtest::StoredFile({"AB", "", "xyz"}));
  // The first two arguments are the packed and unpacked sizes, which info reports back as 3 and 6.
  // For compressed content the output ends there, with no messages line.
  msgtest::WriteFile(dir.File("packed"), msgtest::RawFile(3, 6, {0x1F, 0xE0, 0x44}));

  auto stored = RunTool("info " + ShellQuote(dir.File("stored")));
  EXPECT_EQ(stored.exitCode, 0);
  EXPECT_EQ(stored.out, "state: stored\npacked-size: 28\nunpacked-size: 28\nmessages: 3\n");

  auto packed = RunTool("info " + ShellQuote(dir.File("packed")));
  EXPECT_EQ(packed.exitCode, 0);
  EXPECT_EQ(packed.out, "state: compressed\npacked-size: 3\nunpacked-size: 6\n");
}

TEST(MsgToolDump, PrintsOneObjectPerMessageInOrder) {
  msgtest::TempDir dir;
  // The empty message in the middle must still take an id, which is why the last one is expected
  // at id 2.
  msgtest::WriteFile(dir.File("m"), msgtest::StoredFile({"AB", "", "\xA4\x40"}));
  auto run = RunTool("dump " + ShellQuote(dir.File("m")) + " --format json");
  // Stops the test here on failure, because parsing output that is not JSON would throw and hide
  // the tool's own error text.
  ASSERT_EQ(run.exitCode, 0) << run.err;
  auto json = nlohmann::json::parse(run.out);
  ASSERT_EQ(json.size(), 3u);
  EXPECT_EQ(json[0]["id"], 0);
  EXPECT_EQ(json[0]["hex"], "4142");
  EXPECT_EQ(json[1]["hex"], "");
  EXPECT_EQ(json[2]["id"], 2);
  EXPECT_EQ(json[2]["hex"], "a440");
}

// The output is written as it is made, yet it is what nlohmann's dump(2) prints: every
// character that needs an escape is escaped, wherever it falls among the plain ones.
TEST(MsgToolDump, EscapesAsNlohmannDumps) {
  msgtest::TempDir dir;
  msgtest::WriteFile(dir.File("m"),
                     msgtest::StoredFile({"plain text of more than eight bytes",
                                          "12345678\"quoted\" and a back\\slash 1234567",
                                          "\x01\x1F\x7F\ttab\rCR\nLF\x08\x0C"
                                          "12345678\x02",
                                          "\xA4\x40\xA4\x40\xA4\x40\xA4\x40\"\xA4\x40", "\\"}));
  auto run = RunTool("dump " + ShellQuote(dir.File("m")) + " --format json");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  // ordered_json keeps the keys in the order they were printed, where plain json would sort them
  // and could change the text. dump(2) adds no final line feed, so one is appended. This round
  // trip proves the form only; the next check compares a value.
  EXPECT_EQ(run.out, nlohmann::ordered_json::parse(run.out).dump(2) + "\n");
  EXPECT_EQ(nlohmann::json::parse(run.out)[1]["text"],
            "12345678\"quoted\" and a back\\slash 1234567");
}

TEST(MsgToolDump, CompressedFileIsDecodedInMemoryAndLeftAsItWas) {
  msgtest::TempDir dir;
  const Bytes packed = msgtest::CompressedFile({"AB", "\xC1\x7C"});
  msgtest::WriteFile(dir.File("m"), packed);
  // Without --format the output must still be JSON, since it is parsed below.
  auto run = RunTool("dump " + ShellQuote(dir.File("m")));
  ASSERT_EQ(run.exitCode, 0) << run.err;
  auto json = nlohmann::json::parse(run.out);
  ASSERT_EQ(json.size(), 2u);
  // hex shows the message's bytes as stored, while text shows the character they convert to: C1 7C
  // becomes 举.
  EXPECT_EQ(json[1]["hex"], "c17c");
  EXPECT_EQ(json[1]["text"], "举");
  EXPECT_EQ(msgtest::ReadFile(dir.File("m")), packed);
  EXPECT_FALSE(std::filesystem::exists(dir.File("m") + ".old"));
}

TEST(MsgToolFailures, OneLineNamingTheFileAndExitCode) {
  msgtest::TempDir dir;
  msgtest::WriteFile(dir.File("short"), Bytes(10, 0));
  // Both sizes are 3, as for stored content, so info is expected to fail on the block just as dump
  // does.
  msgtest::WriteFile(dir.File("badblock"), msgtest::RawFile(3, 3, {9, 0, 0}));
  // One byte is given for 50 unpacked bytes, a fault that shows only when the stream is decoded.
  msgtest::WriteFile(dir.File("badstream"), msgtest::RawFile(1, 50, {0x3F}));
  for (const char* name : {"missing", "short", "badblock", "badstream"}) {
    for (const char* cmd : {"info ", "dump "}) {
      // Wrapped in std::string so that the contents are compared, not the pointers.
      if (std::string(name) == "badstream" && std::string(cmd) == "info ")
        continue;  // info reads no stream
      auto run = RunTool(cmd + ShellQuote(dir.File(name)));
      EXPECT_EQ(run.exitCode, 1) << cmd << name;
      EXPECT_EQ(Lines(run.err), 1u) << cmd << name << ": " << run.err;
      EXPECT_NE(run.err.find(dir.File(name)), std::string::npos) << run.err;
      EXPECT_TRUE(run.out.empty()) << run.out;
    }
  }
}

// Output that cannot be written is a failure like any other: one line, exit 1.
TEST(MsgToolFailures, OutputThatCannotBeWritten) {
  // Every write to this Linux device fails with ENOSPC, the error the expected message is built
  // from.
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  msgtest::TempDir dir;
  msgtest::WriteFile(dir.File("m"), msgtest::StoredFile({"AB", "xyz"}));
  const std::string printed =
      "msgtool: " +
      std::string(
          msg::MsgError(msg::ErrorKind::OutputFailed, msg::ErrorDetails().System(ENOSPC)).what()) +
      "\n";
  for (const std::string args : {"info", "dump", "dump --format json"}) {
    auto run = RunTool(args + " " + ShellQuote(dir.File("m")) + " >/dev/full");
    EXPECT_EQ(run.exitCode, 1) << args;
    EXPECT_EQ(run.err, printed) << args;
  }
  msgtest::WriteFile(dir.File("text"), {0x41, 0x42});
  // convert takes its input from stdin, passed as the second argument. With two bytes of output, a
  // tool that buffers would meet the error only at its final flush, and must still report it.
  auto convert = RunTool("convert --to game >/dev/full", dir.File("text"));
  EXPECT_EQ(convert.exitCode, 1);
  EXPECT_EQ(convert.err, printed);
}

// A FIFO given as the file is refused at once: nothing waits for a writer.
TEST(MsgToolFailures, FifoIsRefusedWithoutWaiting) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows has no FIFO in the file system";
#else
  msgtest::TempDir dir;
  const std::string fifo = dir.File("f.msg");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  const std::string printed =
      "msgtool: " +
      std::string(
          msg::MsgError(msg::ErrorKind::NotRegularFile, msg::ErrorDetails().Path(fifo)).what()) +
      "\n";
  // An empty array is valid JSON, leaving the FIFO as the reason for import to refuse.
  msgtest::WriteFile(dir.File("in.json"), {'[', ']'});
  for (const std::string cmd : {"info ", "dump ", "extract "}) {
    // Opening a FIFO for reading normally blocks until a writer opens it. The prefix ends such a
    // run after 20 seconds with exit code 124, so a wait fails the test instead of hanging it.
    auto run = RunTool(cmd + ShellQuote(fifo), "", "timeout 20 ");
    EXPECT_EQ(run.exitCode, 1) << cmd << "(124: it waited)";
    EXPECT_EQ(run.err, printed) << cmd;
  }
  auto import = RunTool("import " + ShellQuote(fifo) + " " + ShellQuote(dir.File("in.json")), "",
                        "timeout 20 ");
  EXPECT_EQ(import.exitCode, 1) << "(124: it waited)";
  EXPECT_EQ(import.err, printed);
#endif
}

TEST(MsgToolFailures, UsageErrorsExitWithTwo) {
  // The cases are no command, a missing file, an unknown command and an unknown format. The test
  // never creates x, so expecting 2 and not 1 means the format is judged before the file is
  // opened.
  for (const char* args : {"", "info", "frobnicate x", "dump x --format xml"}) {
    EXPECT_EQ(RunTool(args).exitCode, 2) << args;
  }
}

}  // namespace
