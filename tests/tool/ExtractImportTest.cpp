// msgtool extract and import on files made by the tests: the same commands as the
// window, with the backups, and every refusal leaving the file untouched and printing
// the sentence of its kind.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <nlohmann/json.hpp>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#endif

#include <sstream>

#include "msgcore/edit/MsgDocument.h"
#include "msgcore/error/MsgError.h"
#include "msgcore/format/DataRegion.h"
#include "msgcore/text/ReadingConversion.h"
#include "msgtool/ToolCommands.h"
#include "support/MsgFixtures.h"
#include "support/RunTool.h"
#include "support/SampleText.h"

using msg::ErrorDetails;
using msg::ErrorKind;
using msg::MsgError;
using msgtest::Bytes;
using msgtest::Printed;
using msgtest::RunTool;
using msgtest::ShellQuote;
namespace fs = std::filesystem;

namespace {

const std::string kJu = "\xC1\x7C";    // 举 in the game's code
const std::string kHair = "\xBE\x76";  // 髮, shown as 发

TEST(MsgToolExtract, UnpacksInPlaceKeepingTheOriginal) {
  msgtest::TempDir dir;
  const std::string path = dir.File("game.msg");
  const Bytes original = msgtest::CompressedFile({"one", kJu});
  msgtest::WriteFile(path, original);

  auto run = RunTool("extract " + ShellQuote(path));
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out, "成功解压" + path + "，原文件保存为" + path + ".old\n");
  EXPECT_EQ(msgtest::ReadFile(path + ".old"), original);
  EXPECT_EQ(RunTool("info " + ShellQuote(path)).out.substr(0, 14), "state: stored\n");

  auto again = RunTool("extract " + ShellQuote(path));  // now stored: refused
  EXPECT_EQ(again.exitCode, 1);
  EXPECT_EQ(again.err, Printed(MsgError(ErrorKind::NotCompressed, ErrorDetails().Path(path))));
}

TEST(MsgToolExtract, DamagedStreamIsRefusedWithTheFileUntouched) {
  msgtest::TempDir dir;
  const std::string path = dir.File("bad.msg");
  const Bytes block = msg::BuildMsgBlock({"one message", "two messages"});
  msg::Ls11Encoded packed = msg::Ls11Encode(block);
  packed.Stream.resize(packed.Stream.size() - 4);  // the stream's end is lost
  const Bytes file = msgtest::BuildMsgFile(packed.Dict, static_cast<uint32_t>(packed.Stream.size()),
                                           static_cast<uint32_t>(block.size()), packed.Stream);
  msgtest::WriteFile(path, file);
  auto run = RunTool("extract " + ShellQuote(path));
  EXPECT_EQ(run.exitCode, 1);
  try {  // the core's own refusal of the same stream, as the command's cause
    msg::TLs11Decoder decoder;
    msg::UnpackDataRegion(path, decoder, packed.Dict, packed.Stream,
                          static_cast<uint32_t>(block.size()));
    ADD_FAILURE() << "the damaged stream decodes";
  } catch (const MsgError& e) {
    ASSERT_EQ(e.kind(), ErrorKind::StreamDamaged);
    EXPECT_EQ(run.err, Printed(MsgError(ErrorKind::UnpackRefused, {}, e)));
  }
  EXPECT_EQ(msgtest::ReadFile(path), file);
  EXPECT_FALSE(fs::exists(path + ".old"));
}

TEST(MsgToolImport, ReplacesTextsKeepingUntouchedCharacters) {
  msgtest::TempDir dir;
  const std::string path = dir.File("game.msg");
  const Bytes original = msgtest::StoredFile({"keep", kHair + "a", "x\ny"});
  msgtest::WriteFile(path, original);
  // Message 1 keeps 髮 (shown as 发) while 'a' becomes 举 and a typed €A follows (the
  // game's € is A3 E1: a lone 80 would swallow the A); message 2 is given back as
  // dumped; message 0 is not named.
  const std::string json = dir.File("in.json");
  {
    nlohmann::json in = nlohmann::json::array();
    in.push_back({{"id", 1}, {"text", "发举€A"}});
    in.push_back({{"id", 2}, {"text", "x\ny"}});
    const std::string s = in.dump();
    msgtest::WriteFile(json, Bytes(s.begin(), s.end()));
  }
  auto run = RunTool("import " + ShellQuote(path) + " " + ShellQuote(json));
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(msgtest::ReadFile(path + ".bak"), original);

  auto dump = nlohmann::json::parse(RunTool("dump " + ShellQuote(path)).out);
  EXPECT_EQ(dump[0]["hex"], "6b656570");
  EXPECT_EQ(dump[1]["hex"], "be76c17ca3e141");
  EXPECT_EQ(dump[2]["hex"], "780a79");
}

// A JSON file many times the reader's window, every text changed, its items in another
// order than the messages: read a window at a time, it makes the same file as the same
// items read whole (the escaped key sends that copy through the full parser).
TEST(MsgToolImport, LongJsonReadInWindowsMakesWhatAWholeReadMakes) {
  msgtest::TempDir dir;
  const Bytes original = msgtest::StoredFile(msgtest::SampleText(5).Messages(4000, 300));
  const std::string source = dir.File("source.msg");
  msgtest::WriteFile(source, original);
  nlohmann::json items = nlohmann::json::parse(RunTool("dump " + ShellQuote(source)).out);
  std::reverse(items.begin(), items.end());
  for (auto& item : items) {
    item.erase("hex");
    item["text"] = item["text"].get<std::string>() + "改";
  }
  const std::string plain = items.dump(1);
  ASSERT_GT(plain.size(), size_t{1} << 20) << "shorter than four windows of 256 KiB";
  std::string escaped = plain;
  escaped.replace(escaped.find("\"id\""), 4, "\"i\\u0064\"");
  const std::pair<std::string, std::string> inputs[] = {{"plain", plain}, {"escaped", escaped}};
  std::vector<Bytes> results;
  for (const auto& [name, content] : inputs) {
    const std::string path = dir.File(name + ".msg");
    const std::string json = dir.File(name + ".json");
    msgtest::WriteFile(path, original);
    msgtest::WriteFile(json, Bytes(content.begin(), content.end()));
    auto run = RunTool("import " + ShellQuote(path) + " " + ShellQuote(json));
    ASSERT_EQ(run.exitCode, 0) << name << run.err;
    EXPECT_NE(run.out.find("改动 4000 条"), std::string::npos) << name << run.out;
    results.push_back(msgtest::ReadFile(path));
  }
  EXPECT_EQ(results[0], results[1]);
  EXPECT_NE(results[0], original);
}

// What dump or export prints, imported unchanged in the same display mode, leaves every message
// byte for byte as it was, lossy characters and unreadable codes included. A dump in
// full display shows 勝 and ═ (A2 A4, which no row holds) as themselves; imported
// in table mode without --full, those count as typed, and the table cannot store 勝.
// The reading mode shows 勝 as 胜 and 焲 as itself.
TEST(MsgToolImport, DumpedTextsImportBackUnchanged) {
  msgtest::TempDir dir;
  const std::string path = dir.File("game.msg");
  std::vector<std::string> texts = msgtest::SampleText(9).Messages(60, 200);
  for (size_t i = 0; i < texts.size(); ++i) {
    texts[i] += kHair + "\xB5\x6F\xDA\x61\xB3\xD3\xA2\xA4\n" + (i % 3 == 0 ? "\xA4\x0A" : "\r\n");
  }
  const Bytes original = msgtest::StoredFile(texts);
  msgtest::WriteFile(path, original);
  std::vector<std::pair<std::string, std::string>> modes = {{" --table", "发发????ⅳ\n"},
                                                            {" --full", "发发焲勝═\n"}};
  if (msg::ReadingConversion::Available()) modes.push_back({"", "发发焲胜═\n"});
  for (const auto& [flag, shown] : modes) {
    auto dump = RunTool("dump" + flag + " " + ShellQuote(path));
    ASSERT_EQ(dump.exitCode, 0) << dump.err;
    EXPECT_NE(nlohmann::json::parse(dump.out)[1]["text"].get<std::string>().find(shown),
              std::string::npos)
        << flag;
    msgtest::WriteFile(dir.File("all.json"), Bytes(dump.out.begin(), dump.out.end()));
    auto run =
        RunTool("import" + flag + " " + ShellQuote(path) + " " + ShellQuote(dir.File("all.json")));
    ASSERT_EQ(run.exitCode, 0) << flag << run.err;
    EXPECT_NE(run.out.find("改动 0 条"), std::string::npos) << flag << run.out;
    EXPECT_EQ(msgtest::ReadFile(path), original) << flag;
    // The translators' formats take the same mode.
    for (const char* format : {"po", "csv"}) {
      const std::string out = dir.File(std::string("all.") + format);
      auto exported = RunTool("export" + flag + " " + ShellQuote(path) + " -o " + ShellQuote(out));
      ASSERT_EQ(exported.exitCode, 0) << flag << format << exported.err;
      const Bytes written = msgtest::ReadFile(out);
      // Without its line break, which PO writes escaped.
      const std::string line = shown.substr(0, shown.size() - 1);
      EXPECT_NE(std::string(written.begin(), written.end()).find(line), std::string::npos)
          << flag << format;
      auto back = RunTool("import" + flag + " " + ShellQuote(path) + " " + ShellQuote(out));
      ASSERT_EQ(back.exitCode, 0) << flag << format << back.err;
      EXPECT_EQ(msgtest::ReadFile(path), original) << flag << format;
    }
  }
  fs::remove(path + ".bak");
  const auto full = RunTool("dump --full " + ShellQuote(path));
  msgtest::WriteFile(dir.File("all.json"), Bytes(full.out.begin(), full.out.end()));
  auto run = RunTool("import --table " + ShellQuote(path) + " " + ShellQuote(dir.File("all.json")));
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.err.find("勝"), std::string::npos) << run.err;
  EXPECT_EQ(msgtest::ReadFile(path), original);
  EXPECT_FALSE(fs::exists(path + ".bak"));
}

TEST(MsgToolImport, ReadsTextsFromAPipe) {
#ifdef _WIN32
  GTEST_SKIP() << "needs a shell's pipe";
#else
  // Many times the reader's first 64 KiB, so that its buffer grows while it reads.
  msgtest::TempDir dir;
  const std::string path = dir.File("game.msg");
  std::vector<std::string> texts = msgtest::SampleText(3).Messages(1500, 120);
  msgtest::WriteFile(path, msgtest::StoredFile(texts));
  auto dump = RunTool("dump " + ShellQuote(path));
  ASSERT_EQ(dump.exitCode, 0) << dump.err;
  ASSERT_GT(dump.out.size(), 4u << 16);
  nlohmann::json changed = nlohmann::json::parse(dump.out);
  changed[1499]["text"] = "last";
  const std::string json = changed.dump();
  msgtest::WriteFile(dir.File("changed.json"), Bytes(json.begin(), json.end()));
  auto run = RunTool("import " + ShellQuote(path) + " /dev/stdin --format json", "",
                     "cat " + ShellQuote(dir.File("changed.json")) + " | ");
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_NE(run.out.find("改动 1 条"), std::string::npos) << run.out;
  texts[1499] = "last";
  msg::MsgDocument written;
  written.LoadMsgFile(path);
  EXPECT_EQ(written.MsgList, texts);
#endif
}

// The command as a library call (the import fuzzer makes thousands in one process):
// whether it writes, changes nothing or is refused, the file is left unlocked.
TEST(MsgToolImport, CommandLeavesTheFileUnlockedHoweverItEnds) {
#ifdef _WIN32
  GTEST_SKIP() << "checks the lock with flock";
#else
  msgtest::TempDir dir;
  const std::string path = dir.File("game.msg");
  msgtest::WriteFile(path, msgtest::StoredFile({"one", "two"}));
  const auto unlocked = [&] {
    const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    const bool free = fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    if (fd >= 0) ::close(fd);
    return free;
  };
  const struct {
    const char* name;
    const char* json;
    bool refused;
  } cases[] = {
      {"refused", R"([{"id": 9, "text": "x"}])", true},
      {"nothing changed", R"([{"id": 0, "text": "one"}])", false},
      {"written", R"([{"id": 1, "text": "zwei"}])", false},
  };
  for (const auto& c : cases) {
    const std::string json = dir.File("in.json");
    msgtest::WriteFile(json, Bytes(c.json, c.json + std::strlen(c.json)));
    std::ostringstream out;
    bool refused = false;
    try {
      msgtool::Import(path, json, "json", out, out, msg::DisplayMode::Table, false);
    } catch (const MsgError&) {
      refused = true;
    }
    EXPECT_EQ(refused, c.refused) << c.name;
    ASSERT_TRUE(unlocked()) << c.name;  // else the next import would wait for ever
  }
#endif
}

TEST(MsgToolImport, RefusesBadInputBeforeWritingAnything) {
  msgtest::TempDir dir;
  const std::string path = dir.File("game.msg");
  const Bytes original = msgtest::StoredFile({"a", "b"});
  msgtest::WriteFile(path, original);
  const std::string json = dir.File("in.json");
  auto at = [&](size_t item) { return ErrorDetails().Path(json).Position(item); };
  // An entry refused against the message file names it too.
  auto entry = [&](size_t item) { return at(item).Text(path); };
  ErrorDetails emoji;
  emoji.characters.push_back({1, "😀", 0x1F600, false});
  // What is said: the other entries' refusals first, in the order of the entries, then
  // the one refusal that stopped the import.
  struct Case {
    const char* body;
    MsgError expected;
    std::vector<MsgError> before = {};
  };
  const Case cases[] = {
      {R"([{"id": 5, "text": "x"}])",
       MsgError(ErrorKind::ImportEntryRefused, entry(1).Number(5),
                MsgError(ErrorKind::NoSuchMessage, ErrorDetails().Path(path).Number(5).Have(2)))},
      {R"([{"id": 0, "text": "x"}, {"id": 0, "text": "y"}])",
       MsgError(ErrorKind::ImportEntryRefused, at(2).Number(0),
                MsgError(ErrorKind::DuplicateId, ErrorDetails().Position(1)))},
      {R"([{"id": 1, "text": "ok"}, {"id": 0, "text": "😀"}])",
       MsgError(ErrorKind::ImportEntryRefused, entry(2).Number(0),
                MsgError(ErrorKind::SaveRefused, emoji))},
      // Refusals come in the order of their kinds, whatever the order of the entries:
      // the file's own faults, then ids, then what the texts hold. The others are said
      // before it.
      {R"([{"id": 0, "text": "😀"}, {"id": 5, "text": "x"}])",
       MsgError(ErrorKind::ImportEntryRefused, entry(2).Number(5),
                MsgError(ErrorKind::NoSuchMessage, ErrorDetails().Path(path).Number(5).Have(2))),
       {MsgError(ErrorKind::ImportEntryRefused, entry(1).Number(0),
                 MsgError(ErrorKind::SaveRefused, emoji))}},
      {R"([{"id": 0, "text": "😀"}, {"id": 9, "text": "x"}, {"id": "1", "text": "x"}])",
       MsgError(ErrorKind::JsonItemMalformed, at(3))},
      {R"([{"id": "0", "text": "x"}])", MsgError(ErrorKind::JsonItemMalformed, at(1))},
      {R"([{"id": 70000, "text": "x"}])",
       MsgError(ErrorKind::JsonIdOutOfRange, at(1).Number(70000))},
      {R"({"id": 0})", MsgError(ErrorKind::JsonNotArray, ErrorDetails().Path(json))},
  };
  for (const auto& [body, expected, before] : cases) {
    msgtest::WriteFile(json, Bytes(body, body + std::strlen(body)));
    // The table's words for the emoji: it has no GBK code.
    auto run = RunTool("import --table " + ShellQuote(path) + " " + ShellQuote(json));
    EXPECT_EQ(run.exitCode, 1) << body;
    std::string said;
    for (const MsgError& e : before) said += Printed(e);
    EXPECT_EQ(run.err, said + Printed(expected)) << body;
    EXPECT_EQ(msgtest::ReadFile(path), original) << body;
    EXPECT_FALSE(fs::exists(path + ".bak")) << body;
  }
  // Not JSON at all: the byte where the parser stopped, in our words.
  const std::string cut = R"([{"id": 0, "text": )";
  msgtest::WriteFile(json, Bytes(cut.begin(), cut.end()));
  auto run = RunTool("import " + ShellQuote(path) + " " + ShellQuote(json));
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.err, Printed(MsgError(ErrorKind::JsonInvalid,
                                      ErrorDetails().Path(json).Offset(cut.size() + 1))));
  EXPECT_EQ(msgtest::ReadFile(path), original);
  // The JSON's faults come before the message file's, which is read first.
  const std::string missing = dir.File("missing.msg");
  run = RunTool("import " + ShellQuote(missing) + " " + ShellQuote(json));
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.err, Printed(MsgError(ErrorKind::JsonInvalid,
                                      ErrorDetails().Path(json).Offset(cut.size() + 1))));
  EXPECT_FALSE(fs::exists(missing));
}

// Failures of the input and of the disk, each in one line naming its file: a JSON
// file that cannot be read, a duplicate far before the end of a long list, and a
// write past the file-size limit (no signal, no temporary file left).
TEST(MsgToolImport, InputAndDiskFailuresNameTheirFile) {
  msgtest::TempDir dir;
  const std::string path = dir.File("game.msg");
  std::vector<std::string> texts(400, std::string(20, 'a'));
  const Bytes original = msgtest::StoredFile(texts);
  msgtest::WriteFile(path, original);
  const std::string folder = dir.File("folder.json");
  fs::create_directory(folder);
  auto run = RunTool("import " + ShellQuote(path) + " " + ShellQuote(folder));
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.err,
            Printed(MsgError(ErrorKind::CannotRead, ErrorDetails().Path(folder).System(EISDIR))));

  // 10^6 entries, the ninth repeating the first id.
  std::string many = "[";
  for (int k = 0; k < 1'000'000; ++k) {
    if (k != 0) many += ',';
    many += R"({"id":)";
    many += std::to_string(k == 8 ? 0 : k % 400);
    many += R"(,"text":"x"})";
  }
  many += "]";
  const std::string json = dir.File("many.json");
  msgtest::WriteFile(json, Bytes(many.begin(), many.end()));
  run = RunTool("import " + ShellQuote(path) + " " + ShellQuote(json));
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.err,
            Printed(MsgError(ErrorKind::ImportEntryRefused,
                             ErrorDetails().Path(json).Position(9).Number(0),
                             MsgError(ErrorKind::DuplicateId, ErrorDetails().Position(1)))));

#ifdef _WIN32
  return;  // no file-size limit to set for a process on Windows
#endif
  const std::string body = R"([{"id": 0, "text": "b"}])";
  msgtest::WriteFile(json, Bytes(body.begin(), body.end()));
  run = RunTool("import " + ShellQuote(path) + " " + ShellQuote(json), "", "ulimit -f 4; ");
  EXPECT_EQ(run.exitCode, 1) << "-1: ended by a signal";
  ASSERT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
  // The backup takes no write where it can be a second name of the file; the new
  // file's write fails.
  EXPECT_EQ(run.err,
            Printed(MsgError(ErrorKind::WriteFailed, ErrorDetails().Path(path).System(EFBIG))));
  EXPECT_EQ(msgtest::ReadFile(path), original);
  EXPECT_EQ(msgtest::ReadFile(path + ".bak"), original);
  for (const auto& entry : fs::directory_iterator(dir.path())) {
    EXPECT_EQ(entry.path().filename().string().find(".msgedit-"), std::string::npos)
        << entry.path();
  }
}

// Two imports into one file at the same time, each changing its own message: the
// second waits for the first, and both changes are in the file.
TEST(MsgToolImport, ConcurrentImportsLoseNoChange) {
  msgtest::TempDir dir;
  const std::string path = dir.File("game.msg");
  std::vector<std::string> texts = msgtest::SampleText(3).Messages(3000, 60);
  const std::string a = R"([{"id": 1, "text": "first"}])";
  const std::string b = R"([{"id": 2, "text": "second"}])";
  msgtest::WriteFile(dir.File("a.json"), Bytes(a.begin(), a.end()));
  msgtest::WriteFile(dir.File("b.json"), Bytes(b.begin(), b.end()));
  for (int trial = 0; trial < 8; ++trial) {
    msgtest::WriteFile(path, msgtest::StoredFile(texts));
#ifdef _WIN32
    msgtest::StartedTool first("import " + ShellQuote(path) + " " + ShellQuote(dir.File("a.json")),
                               "");
    msgtest::StartedTool second("import " + ShellQuote(path) + " " + ShellQuote(dir.File("b.json")),
                                "");
    const msgtest::ToolRun ranFirst = first.Finish();
    const msgtest::ToolRun ranSecond = second.Finish();
    EXPECT_EQ(ranFirst.exitCode, 0) << ranFirst.err;
    EXPECT_EQ(ranSecond.exitCode, 0) << ranSecond.err;
#else
    const std::string tool = ShellQuote(MSGTOOL_PATH) + " import " + ShellQuote(path) + " ";
    const std::string both = "cd " + ShellQuote(dir.path().string()) + "; (" + tool +
                             "a.json >/dev/null 2>a.err; echo $? >a.rc) & (" + tool +
                             "b.json >/dev/null 2>b.err; echo $? >b.rc) & wait";
    ASSERT_EQ(std::system(("sh -c " + ShellQuote(both)).c_str()), 0);
    EXPECT_EQ(msgtest::Str(msgtest::ReadFile(dir.File("a.rc"))), "0\n")
        << msgtest::Str(msgtest::ReadFile(dir.File("a.err")));
    EXPECT_EQ(msgtest::Str(msgtest::ReadFile(dir.File("b.rc"))), "0\n")
        << msgtest::Str(msgtest::ReadFile(dir.File("b.err")));
#endif
    msg::MsgDocument doc;
    doc.LoadMsgFile(path);
    ASSERT_EQ(doc.MsgList.size(), texts.size());
    EXPECT_EQ(doc.MsgList[1], "first") << "trial " << trial;
    EXPECT_EQ(doc.MsgList[2], "second") << "trial " << trial;
  }
}

TEST(MsgToolImport, CompressedFileMustBeExtractedFirst) {
  msgtest::TempDir dir;
  const std::string path = dir.File("game.msg");
  const Bytes original = msgtest::CompressedFile({"a"});
  msgtest::WriteFile(path, original);
  const std::string json = dir.File("in.json");
  const std::string body = R"([{"id": 0, "text": "b"}])";
  msgtest::WriteFile(json, Bytes(body.begin(), body.end()));
  auto run = RunTool("import " + ShellQuote(path) + " " + ShellQuote(json));
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.err, Printed(MsgError(ErrorKind::ImportCompressed, ErrorDetails().Path(path))));
  EXPECT_EQ(msgtest::ReadFile(path), original);
}

}  // namespace
