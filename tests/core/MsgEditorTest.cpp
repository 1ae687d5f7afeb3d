// The editor's commands with explicit arguments: whole workflows on files made by the
// tests, the states, each refusal (by its kind) leaving file and state as they were,
// and Save keeping every character the user did not change.
#include "msgcore/edit/MsgEditor.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#ifndef _WIN32
#include <signal.h>
#include <sys/resource.h>
#endif

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>

#include "msgcore/error/MsgError.h"
#include "msgcore/report/SystemErrorText.h"
#include "msgcore/text/Jislib.h"
#include "msgcore/text/MemoLineBreaks.h"
#include "support/MsgFixtures.h"
#include "support/SampleText.h"

using msg::CommandResult;
using msg::ErrorKind;
using msg::MsgDocument;
using msg::MsgEditor;
using msgtest::Bytes;
namespace fs = std::filesystem;

namespace {

// The kind of a refusal; none when the command was done.
std::optional<ErrorKind> RefusalOf(const CommandResult& r) {
  if (r.Done()) return std::nullopt;
  return r.refusal->kind();
}

// The editor with a memo as the window keeps it: Show fills it, Save takes it back.
// Gives `list` one replacement at a time, as an import file read in pieces does, and
// runs `atEnd` once, when the last has been taken.
msg::NextReplacement Replacements(const std::vector<msg::TextReplacement>& list,
                                  std::function<void()> atEnd = {}) {
  return [list, atEnd, next = size_t{0}](msg::TextReplacement& r) mutable {
    if (next == list.size()) {
      if (atEnd) atEnd();
      return false;
    }
    r = list[next++];
    return true;
  };
}

struct EditorTest : ::testing::Test {
  static void SetUpTestSuite() { msg::TJisTable tables; }

  msgtest::TempDir dir;
  MsgEditor editor;
  msg::ShownMessage shown{msg::DisplayMode::Table};
  int shownIndex = -1;
  std::string memo;

  // The rewrites' temporary files in the folder: none once a command is over.
  std::ptrdiff_t TemporaryFiles() const {
    return std::count_if(fs::directory_iterator(dir.path()), fs::directory_iterator(),
                         [](const fs::directory_entry& e) {
                           return e.path().filename().string().find(".msgedit-") !=
                                  std::string::npos;
                         });
  }
  std::string Make(const std::string& name, const Bytes& bytes) {
    msgtest::WriteFile(dir.File(name), bytes);
    return dir.File(name);
  }
  void Load(const std::string& path) {
    editor.LoadFile(path);
    shown = msg::ShownMessage(msg::DisplayMode::Table);
    shownIndex = -1;
  }
  // A file of `texts` that the editor holds stored, in one of the two ways: loaded as
  // a stored file, or loaded compressed and extracted.
  std::string LoadStored(const std::vector<std::string>& texts, bool viaExtract) {
    const std::string path =
        Make(viaExtract ? "p" : "s",
             viaExtract ? msgtest::CompressedFile(texts) : msgtest::StoredFile(texts));
    Load(path);
    if (viaExtract) {
      EXPECT_TRUE(editor.Extract().Done());
    }
    return path;
  }
  void Select(int index) {
    shown = editor.Show(index, msg::DisplayMode::Table);
    shownIndex = index;
    memo = msg::ToMemoLineBreaks(shown.MemoText());
  }
  CommandResult Save() { return Save(shownIndex); }
  CommandResult Save(int index) {
    static const msg::ShownMessage kNothing(msg::DisplayMode::Table);
    CommandResult r = editor.Save(index, memo, index == shownIndex ? shown : kNothing);
    if (r.Done()) {
      shown = editor.Show(index, msg::DisplayMode::Table);
      shownIndex = index;
    }
    return r;
  }
  const std::vector<std::string>& List() { return editor.document().MsgList; }
};

// 举 (C1 7C) shows as 举 (BE D9); 發 (B5 6F) as 发 (B7 A2).
const std::string kJu = "\xC1\x7C";
const std::string kFa = "\xB5\x6F";

TEST_F(EditorTest, LoadExtractShowSaveWriteAndReadBack) {
  const std::vector<std::string> texts = {"first", kJu + "\r\n" + kFa, "third"};
  const Bytes original = msgtest::CompressedFile(texts);
  const std::string path = Make("game.msg", original);

  Load(path);
  EXPECT_TRUE(List().empty());  // a compressed load parses nothing
  EXPECT_EQ(editor.document().state(), MsgDocument::State::Compressed);
  const uint64_t listed = editor.document().ListVersion();

  const CommandResult extracted = editor.Extract();
  ASSERT_TRUE(extracted.Done()) << extracted.refusal->what();
  EXPECT_EQ(extracted.report, "成功解压" + path + "，原文件保存为" + path + ".old");
  EXPECT_EQ(msgtest::ReadFile(path + ".old"), original);
  EXPECT_EQ(List(), texts);
  EXPECT_GT(editor.document().ListVersion(), listed);
  EXPECT_EQ(editor.document().state(), MsgDocument::State::Extracted);

  Select(1);
  EXPECT_EQ(memo, "举\r\n发");
  memo = "举\r\n发X";
  ASSERT_TRUE(Save().Done());
  EXPECT_EQ(List()[1], kJu + "\r\n" + kFa + "X");
  EXPECT_TRUE(editor.HasUnwrittenEdits());

  const Bytes beforeWrite = msgtest::ReadFile(path);
  ASSERT_TRUE(editor.Write().Done());
  EXPECT_FALSE(editor.HasUnwrittenEdits());
  EXPECT_EQ(msgtest::ReadFile(path + ".bak"), beforeWrite);

  MsgEditor other;
  other.LoadFile(path);
  EXPECT_EQ(other.document().state(), MsgDocument::State::Stored);
  EXPECT_EQ(other.document().MsgList,
            (std::vector<std::string>{"first", kJu + "\r\n" + kFa + "X", "third"}));
}

TEST_F(EditorTest, StatesFollowLoadsAndExtract) {
  const std::string stored = Make("s", msgtest::StoredFile({"a", "b"}));
  const std::string packed = Make("p", msgtest::CompressedFile({"x"}));
  using State = MsgDocument::State;
  EXPECT_EQ(editor.document().state(), State::Empty);
  Load(stored);
  EXPECT_EQ(editor.document().state(), State::Stored);
  Load(packed);
  EXPECT_EQ(editor.document().state(), State::Compressed);
  EXPECT_EQ(List(), (std::vector<std::string>{"a", "b"}));  // the stored file's, until Extract
  ASSERT_TRUE(editor.Extract().Done());
  EXPECT_EQ(editor.document().state(), State::Extracted);
  EXPECT_EQ(List(), (std::vector<std::string>{"x"}));

  // Extracted for the file alone: the same file, and an editor with nothing loaded.
  const Bytes original = msgtest::CompressedFile({"y", "z"});
  const std::string alone = Make("q", original);
  Load(alone);
  const CommandResult closed = editor.Extract(msg::AfterExtract::Close);
  ASSERT_TRUE(closed.Done()) << closed.refusal->what();
  EXPECT_EQ(editor.document().state(), State::Empty);
  EXPECT_TRUE(List().empty());
  EXPECT_EQ(msgtest::ReadFile(alone + ".old"), original);
  MsgEditor other;
  other.LoadFile(alone);
  EXPECT_EQ(other.document().MsgList, (std::vector<std::string>{"y", "z"}));
  EXPECT_EQ(RefusalOf(editor.Extract()), ErrorKind::CannotWrite);  // no file any more
}

TEST_F(EditorTest, FailedLoadChangesNothing) {
  const std::string path = Make("s", msgtest::StoredFile({"a"}));
  Load(path);
  const uint64_t listed = editor.document().ListVersion();
  for (const std::string& bad : {dir.File("missing"), std::string()}) {
    try {
      editor.LoadFile(bad);
      ADD_FAILURE() << "loaded " << bad;
    } catch (const msg::MsgError& e) {
      EXPECT_EQ(e.kind(), bad.empty() ? ErrorKind::NoFileChosen : ErrorKind::CannotRead);
    }
    EXPECT_EQ(editor.document().FileName, path);
    EXPECT_EQ(List(), (std::vector<std::string>{"a"}));
    EXPECT_EQ(editor.document().ListVersion(), listed);
  }
}

TEST_F(EditorTest, ExtractRefusalsWriteNothing) {
  const std::vector<std::string> texts = {"one", "two"};
  const Bytes block = msg::BuildMsgBlock(texts);
  msg::Ls11Encoded packed = msg::Ls11Encode(block);
  Bytes cut(packed.Stream.begin(),
            packed.Stream.begin() + static_cast<std::ptrdiff_t>(packed.Stream.size() / 2));
  Bytes notABlock = {9, 0, 1, 2, 3, 4, 5, 6, 7, 8};
  msg::Ls11Encoded bad = msg::Ls11Encode(notABlock);
  Bytes badStream = bad.Stream;
  do badStream.push_back(0);  // sizes that differ, so the region counts as compressed
  while (badStream.size() == notABlock.size());

  struct Case {
    const char* name;
    Bytes file;
    ErrorKind kind;
    std::optional<ErrorKind> cause;
  };
  const Case cases[] = {
      {"stored", msgtest::StoredFile(texts), ErrorKind::NotCompressed, {}},
      {"damaged",
       msgtest::BuildMsgFile(packed.Dict, static_cast<uint32_t>(cut.size()),
                             static_cast<uint32_t>(block.size()), cut),
       ErrorKind::UnpackRefused, ErrorKind::StreamDamaged},
      {"not a block",
       msgtest::BuildMsgFile(bad.Dict, static_cast<uint32_t>(badStream.size()),
                             static_cast<uint32_t>(notABlock.size()), badStream),
       ErrorKind::ExtractedNotABlock, ErrorKind::OffsetTableCut},
  };
  for (const Case& c : cases) {
    const std::string path = Make(c.name, c.file);
    Load(path);
    const auto state = editor.document().state();
    const CommandResult r = editor.Extract();
    ASSERT_EQ(RefusalOf(r), c.kind) << c.name;
    const msg::MsgError* cause = r.refusal->cause();
    EXPECT_EQ(cause ? std::optional(cause->kind()) : std::nullopt, c.cause) << c.name;
    EXPECT_NE(std::string(r.refusal->what()).find(path), std::string::npos) << c.name;
    EXPECT_EQ(msgtest::ReadFile(path), c.file) << c.name;
    EXPECT_FALSE(fs::exists(path + ".old")) << c.name;
    EXPECT_EQ(editor.document().state(), state) << c.name;
  }
}

// ".bak" holds the file as it was loaded: the first Write of a load makes it and later
// ones keep it, a Write that overwrites a file changed by someone else backs that up,
// and a new load starts again.
TEST_F(EditorTest, WriteBacksUpTheFileAsLoadedOnce) {
  for (const bool extract : {false, true}) {
    const std::string path = LoadStored({"zero", "one"}, extract);
    const Bytes loaded = msgtest::ReadFile(path);
    ASSERT_EQ(editor.ReplaceTexts({{0, "first"}}, {}, msg::DisplayMode::Table), 1u);
    ASSERT_TRUE(editor.Write().Done()) << extract;
    EXPECT_EQ(msgtest::ReadFile(path + ".bak"), loaded) << extract;
    ASSERT_EQ(editor.ReplaceTexts({{1, "second"}}, {}, msg::DisplayMode::Table), 1u);
    ASSERT_TRUE(editor.Write().Done()) << extract;
    EXPECT_EQ(msgtest::ReadFile(path + ".bak"), loaded) << extract;
    MsgDocument twice;
    twice.LoadMsgFile(path);
    EXPECT_EQ(twice.MsgList, (std::vector<std::string>{"first", "second"})) << extract;

    const Bytes theirs = msgtest::StoredFile({"theirs", "too"});
    msgtest::WriteFile(path, theirs);
    ASSERT_EQ(editor.ReplaceTexts({{1, "mine"}}, {}, msg::DisplayMode::Table), 1u);
    ASSERT_EQ(RefusalOf(editor.Write()), ErrorKind::FileChanged);
    EXPECT_EQ(msgtest::ReadFile(path + ".bak"), loaded) << extract;
    ASSERT_TRUE(editor.Write(true).Done()) << extract;
    EXPECT_EQ(msgtest::ReadFile(path + ".bak"), theirs) << extract;

    const Bytes written = msgtest::ReadFile(path);
    Load(path);
    ASSERT_EQ(editor.ReplaceTexts({{0, "again"}}, {}, msg::DisplayMode::Table), 1u);
    ASSERT_TRUE(editor.Write().Done()) << extract;
    EXPECT_EQ(msgtest::ReadFile(path + ".bak"), written) << extract;
    fs::remove(path + ".bak");
  }
}

// A Write that would put into the file the block it already holds writes nothing, makes
// no backup and says so, also where saves changed a message and took it back.
TEST_F(EditorTest, WriteOfNoChangeWritesNothing) {
  for (const bool extract : {false, true}) {
    const std::string path = LoadStored({"zero", "one"}, extract);
    const Bytes before = msgtest::ReadFile(path);
    const auto time = fs::last_write_time(path);
    const CommandResult unchanged = editor.Write();
    ASSERT_TRUE(unchanged.Done()) << extract;
    EXPECT_NE(unchanged.report.find(path), std::string::npos) << unchanged.report;

    Select(1);
    memo = "uno";
    ASSERT_TRUE(Save().Done());
    memo = "one";
    ASSERT_TRUE(Save().Done());
    EXPECT_TRUE(editor.IsUnwritten(1));
    const CommandResult takenBack = editor.Write();
    ASSERT_TRUE(takenBack.Done()) << extract;
    EXPECT_EQ(takenBack.report, unchanged.report);
    EXPECT_FALSE(editor.HasUnwrittenEdits());
    EXPECT_FALSE(editor.IsUnwritten(1));
    EXPECT_EQ(msgtest::ReadFile(path), before) << extract;
    EXPECT_EQ(fs::last_write_time(path), time) << extract;
    EXPECT_FALSE(fs::exists(path + ".bak")) << extract;
  }
}

// Undo save takes back one Save of a message at a time, Revert all of them; the mark
// goes once the message holds the file's text again, and a Write or a load forgets them.
TEST_F(EditorTest, UndoSaveAndRevertTakeBackSaves) {
  const std::string path = Make("s", msgtest::StoredFile({"zero", "one"}));
  Load(path);
  const auto saveAs = [&](const std::string& text) {
    memo = text;
    ASSERT_TRUE(Save().Done());
  };
  Select(1);
  saveAs("uno");
  saveAs("uno");  // no change: nothing to take back
  saveAs("eins");
  EXPECT_FALSE(editor.CanUndoSave(0));
  EXPECT_FALSE(editor.UndoSave(0));
  ASSERT_TRUE(editor.UndoSave(1));
  EXPECT_EQ(List()[1], "uno");
  EXPECT_TRUE(editor.IsUnwritten(1));
  ASSERT_TRUE(editor.UndoSave(1));
  EXPECT_EQ(List()[1], "one");
  EXPECT_FALSE(editor.IsUnwritten(1));
  EXPECT_FALSE(editor.HasUnwrittenEdits());
  EXPECT_FALSE(editor.UndoSave(1));

  saveAs("x");
  saveAs("one");  // saved back to the file's text
  ASSERT_TRUE(editor.UndoSave(1));
  EXPECT_EQ(List()[1], "x");
  EXPECT_TRUE(editor.IsUnwritten(1));
  saveAs("y");
  Select(0);
  saveAs("cero");
  ASSERT_TRUE(editor.Revert(1));
  EXPECT_EQ(List()[1], "one");
  EXPECT_FALSE(editor.IsUnwritten(1));
  EXPECT_TRUE(editor.HasUnwrittenEdits());  // message 0 still
  EXPECT_FALSE(editor.Revert(1));

  ASSERT_TRUE(editor.Write().Done());
  EXPECT_FALSE(editor.CanUndoSave(0));
  EXPECT_FALSE(editor.UndoSave(0));
  EXPECT_EQ(List()[0], "cero");
  EXPECT_THROW(editor.UndoSave(2), msg::MsgError);
}

TEST_F(EditorTest, SecondExtractAndExtractAfterWriteAreRefused) {
  const std::string path = Make("p", msgtest::CompressedFile({"x"}));
  Load(path);
  ASSERT_TRUE(editor.Extract().Done());
  fs::remove(path + ".old");
  EXPECT_EQ(RefusalOf(editor.Extract()), ErrorKind::NotCompressed);
  ASSERT_TRUE(editor.Write().Done());
  const Bytes written = msgtest::ReadFile(path);
  EXPECT_EQ(RefusalOf(editor.Extract()), ErrorKind::NotCompressed);
  EXPECT_EQ(msgtest::ReadFile(path), written);
  EXPECT_FALSE(fs::exists(path + ".old"));
}

TEST_F(EditorTest, BeforeAnyLoadExtractAndWriteCannotWrite) {
  for (const CommandResult& r : {editor.Extract(), editor.Write()}) {
    ASSERT_EQ(RefusalOf(r), ErrorKind::CannotWrite);
    EXPECT_STREQ(r.refusal->what(), "无法写入文件");
  }
  EXPECT_EQ(editor.document().ListVersion(), 0u);
}

TEST_F(EditorTest, WriteRefusedWhileTheListIsNotTheFiles) {
  const std::string stored = Make("s", msgtest::StoredFile({"old file"}));
  const Bytes packedBytes = msgtest::CompressedFile({"x"});
  const std::string packed = Make("p", packedBytes);
  Load(stored);
  Load(packed);
  EXPECT_EQ(RefusalOf(editor.Write()), ErrorKind::ListNotTheFiles);
  EXPECT_EQ(msgtest::ReadFile(packed), packedBytes);
  EXPECT_FALSE(fs::exists(packed + ".bak"));
}

TEST_F(EditorTest, FailedBackupStopsBeforeTheRewrite) {
  const Bytes original = msgtest::StoredFile({"a"});
  const std::string path = Make("s", original);
  fs::create_directory(path + ".bak");  // the backup cannot replace a folder
  Load(path);
  Select(0);
  memo = "b";
  ASSERT_TRUE(Save().Done());
  const CommandResult r = editor.Write();
  ASSERT_EQ(RefusalOf(r), ErrorKind::BackupFailed);
  EXPECT_EQ(r.refusal->details().path, path + ".bak");
  ASSERT_NE(r.refusal->cause(), nullptr);
  EXPECT_EQ(r.refusal->cause()->kind(), ErrorKind::CannotReplace);
  EXPECT_EQ(msgtest::ReadFile(path), original);
  EXPECT_TRUE(editor.HasUnwrittenEdits());
}

TEST_F(EditorTest, RemovedFileCannotBeWritten) {
  const std::string path = Make("s", msgtest::StoredFile({"a"}));
  Load(path);
  fs::remove(path);
  const CommandResult r = editor.Write();
  ASSERT_EQ(RefusalOf(r), ErrorKind::CannotWrite);
  EXPECT_EQ(r.refusal->details().path, path);
  EXPECT_FALSE(fs::exists(path));
  EXPECT_FALSE(fs::exists(path + ".bak"));
}

// A Write that cannot open the file names the system's reason, and Write as keeps the
// edits in a new file, which the editor holds from then on; the old one stays as it was.
TEST_F(EditorTest, WriteAsKeepsTheEditsWhereWriteCannot) {
  const std::string path = Make("s", msgtest::StoredFile({"zero", "one"}));
  Load(path);
  ASSERT_EQ(editor.ReplaceTexts({{1, "mine"}}, {}, msg::DisplayMode::Table), 1u);
  fs::remove(path);
  const CommandResult r = editor.Write();
  ASSERT_EQ(RefusalOf(r), ErrorKind::CannotWrite);
  EXPECT_EQ(r.refusal->details().systemError, ENOENT);
  EXPECT_EQ(std::string(r.refusal->what()),
            "无法写入文件 " + path + "：" + msg::SystemErrorText(ENOENT));

  const std::string other = dir.File("elsewhere.msg");
  ASSERT_TRUE(editor.WriteAs(other).Done());
  EXPECT_FALSE(fs::exists(path));
  EXPECT_FALSE(fs::exists(other + ".bak"));
  EXPECT_EQ(editor.document().FileName, other);
  EXPECT_EQ(editor.document().state(), MsgDocument::State::Stored);
  EXPECT_FALSE(editor.HasUnwrittenEdits());
  MsgDocument written;
  written.LoadMsgFile(other);
  EXPECT_EQ(written.MsgList, (std::vector<std::string>{"zero", "mine"}));
  EXPECT_EQ(msgtest::ReadFile(other), msgtest::StoredFile({"zero", "mine"}));
  ASSERT_EQ(editor.ReplaceTexts({{0, "again"}}, {}, msg::DisplayMode::Table), 1u);
  ASSERT_TRUE(editor.Write().Done());  // the new file is the one written now
  EXPECT_EQ(msgtest::ReadFile(other + ".bak"), msgtest::StoredFile({"zero", "mine"}));

  const Bytes afterWrite = msgtest::ReadFile(other);
  MsgEditor none;
  EXPECT_EQ(RefusalOf(none.WriteAs(other)), ErrorKind::CannotWrite);
  none.LoadFile(Make("p", msgtest::CompressedFile({"x"})));
  EXPECT_EQ(RefusalOf(none.WriteAs(other)), ErrorKind::ListNotTheFiles);
  EXPECT_EQ(msgtest::ReadFile(other), afterWrite);
  EXPECT_EQ(RefusalOf(editor.WriteAs("")), ErrorKind::NoFileChosen);
}

// The loaded file under another spelling, or through a link, is written as Write
// writes it: with its backup, keeping the editor on that file.
TEST_F(EditorTest, WriteAsTheLoadedFileUnderAnotherNameIsAWrite) {
  const std::string path = Make("s", msgtest::StoredFile({"zero", "one"}));
  std::vector<std::string> others = {dir.File("./s")};
  // Wine has no symbolic links; where the system has them, a link is tried too.
  const std::string link = dir.File("link.msg");
  std::error_code noLinks;
  fs::create_symlink(path, link, noLinks);
  if (!noLinks) others.push_back(link);
  for (const std::string& other : others) {
    SCOPED_TRACE(other);
    Load(path);
    const Bytes before = msgtest::ReadFile(path);
    ASSERT_EQ(editor.ReplaceTexts({{1, other}}, {}, msg::DisplayMode::Table), 1u);
    ASSERT_TRUE(editor.WriteAs(other).Done());
    EXPECT_EQ(editor.document().FileName, path);
    EXPECT_EQ(msgtest::ReadFile(path + ".bak"), before);
    if (!noLinks) {
      EXPECT_TRUE(fs::is_symlink(link));
    }
    EXPECT_EQ(msgtest::ReadFile(path), msgtest::StoredFile({"zero", other}));
  }
}

TEST_F(EditorTest, IndexOutsideTheListIsAListIndexError) {
  try {
    Save(-1);  // before any load, with nothing selected, as from the menu
    ADD_FAILURE() << "no error";
  } catch (const msg::MsgError& e) {
    EXPECT_EQ(e.kind(), ErrorKind::ListIndexOutOfBounds);
    EXPECT_STREQ(e.what(), "List index out of bounds (-1)");
  }
  Load(Make("s", msgtest::StoredFile({"a"})));
  memo = "b";
  for (int index : {-1, 1}) {
    try {
      Save(index);
      ADD_FAILURE() << index;
    } catch (const msg::MsgError& e) {
      EXPECT_EQ(e.kind(), ErrorKind::ListIndexOutOfBounds);
      EXPECT_EQ(e.details().number, index);
    }
    EXPECT_THROW(editor.Show(index, msg::DisplayMode::Table), msg::MsgError);
  }
  EXPECT_EQ(List(), (std::vector<std::string>{"a"}));
}

TEST_F(EditorTest, SaveRefusesWhatCannotBeStored) {
  Load(Make("s", msgtest::StoredFile({"a"})));
  Select(0);
  struct Case {
    std::string memo;
    ErrorKind kind;
  };
  const Case cases[] = {
      {"ok😀", ErrorKind::SaveRefused},
      {"乢", ErrorKind::SaveRefused},  // a GBK character with no game code
      {std::string(65536, 'x'), ErrorKind::DisplayTextTooLong},
  };
  for (const Case& c : cases) {
    memo = c.memo;
    EXPECT_EQ(RefusalOf(Save()), c.kind);
    EXPECT_EQ(List(), (std::vector<std::string>{"a"}));
    EXPECT_FALSE(editor.HasUnwrittenEdits());
  }
}

TEST_F(EditorTest, SaveOfEmptyMemoAndTheLongestText) {
  Load(Make("s", msgtest::StoredFile({"a", "b"})));
  Select(0);
  memo = "";
  ASSERT_TRUE(Save().Done());
  EXPECT_EQ(List()[0], "");
  Select(1);
  memo = std::string(65535, 'y');
  ASSERT_TRUE(Save().Done());
  EXPECT_EQ(List()[1].size(), 65535u);
}

// Characters the user did not touch keep their game bytes, whatever the display
// code makes of them; line breaks too.
TEST_F(EditorTest, ShowThenSaveKeepsUntouchedCharacters) {
  const std::string hair = "\xBE\x76";     // 髮, shown as 发
  const std::string filler = "\xDA\x61";   // 焲, shown as ??
  const std::string unknown = "\xFF\xFE";  // no row holds it
  const std::string message = hair + "a\n" + filler + unknown + "b\r" + "\x81";  // a lone lead byte
  Load(Make("s", msgtest::StoredFile({message})));
  Select(0);
  EXPECT_EQ(memo.substr(0, 3), "发");
  ASSERT_TRUE(Save().Done());
  EXPECT_EQ(List()[0], message);
  EXPECT_FALSE(editor.HasUnwrittenEdits());

  // An edit changes only what it touches: the 'a' becomes 'Z' and a typed 举.
  memo.replace(memo.find('a'), 1, "Z举");
  ASSERT_TRUE(Save().Done());
  EXPECT_EQ(List()[0], hair + "Z" + kJu + "\n" + filler + unknown + "b\r" + "\x81");
  EXPECT_TRUE(editor.HasUnwrittenEdits());
}

// The commonest text shows as the reader expects and typing it saves the game's own
// characters; the euro sign, one byte in the display code, is saved as the game's
// two-byte € and never as a lone byte that would swallow the next character.
TEST_F(EditorTest, CommonTextAndTheEuroSignShowAndSaveAsThemselves) {
  const std::string big5 =
      "\xA4\x43\xC2\x49\xA1\x41\xA7\x41\xA6\x6E\xA1\x49"
      "\xA1\x5D\xB4\xFA\xB8\xD5\xA1\x5E";  // 七點，你好！（測試）
  const std::string euro = "\xA3\xE1";
  Load(Make("s", msgtest::StoredFile({big5 + euro + "A", "x"})));
  Select(0);
  EXPECT_EQ(memo, "七点，你好！（测试）€A");
  ASSERT_TRUE(Save().Done());
  EXPECT_EQ(List()[0], big5 + euro + "A");

  Select(1);
  memo = "€A七点，你好！（测试）€";
  ASSERT_TRUE(Save().Done());
  EXPECT_EQ(List()[1], euro + "A" + big5 + euro);
}

// A memo shown for another message, or for what the message was before a load, is
// no base: every character counts as typed, and 发 goes back as 發.
TEST_F(EditorTest, SaveWithAStaleShownMessageConvertsEveryCharacter) {
  const std::string hair = "\xBE\x76";  // 髮, shown as 发
  Load(Make("s", msgtest::StoredFile({hair, hair})));
  Select(0);
  EXPECT_TRUE(editor.Save(1, memo, shown).Done());  // shown stands for message 0's text
  EXPECT_EQ(List()[1], hair);                       // ... which is message 1's too
  const msg::ShownMessage stale = shown;
  ASSERT_TRUE(editor.Save(0, "x", stale).Done());
  ASSERT_TRUE(editor.Save(0, memo, stale).Done());
  EXPECT_EQ(List()[0], kFa);  // stale no longer matched "x": 发 was converted
}

TEST_F(EditorTest, LineBreakShownAsPairGoesBackAsItWasAndTypedOnesArePairs) {
  Load(Make("s", msgtest::StoredFile({"a\nb", "xy"})));
  Select(0);
  EXPECT_EQ(memo, "a\r\nb");
  ASSERT_TRUE(Save().Done());
  EXPECT_EQ(List()[0], "a\nb");
  Select(1);
  memo = "x\r\ny";
  ASSERT_TRUE(Save().Done());
  EXPECT_EQ(List()[1], "x\r\ny");
}

TEST_F(EditorTest, ShowThenSaveOfAWholeGeneratedFileChangesNoByte) {
  std::vector<std::string> texts = msgtest::SampleText(3).Messages(300, 400);
  // Characters of the lossy kinds in every message: 髮 and 發 share 发, 焲 shows as ??.
  for (size_t i = 0; i < texts.size(); ++i) {
    texts[i] += (i % 2 ? "\xBE\x76" : "\xB5\x6F") + std::string("\xDA\x61\n");
  }
  const std::string path = Make("big", msgtest::StoredFile(texts));
  const Bytes original = msgtest::ReadFile(path);
  Load(path);
  for (int i = 0; i < static_cast<int>(texts.size()); ++i) {
    Select(i);
    ASSERT_TRUE(Save().Done()) << i;
  }
  EXPECT_EQ(List(), texts);
  ASSERT_TRUE(editor.Write().Done());
  EXPECT_EQ(msgtest::ReadFile(path), original);
}

TEST_F(EditorTest, ReplaceTextsChecksEverythingBeforeChangingAnything) {
  const std::string hair = "\xBE\x76";  // 髮, shown as 发
  const std::string path = Make("s", msgtest::StoredFile({"keep", hair + "a", "x\ny"}));
  Load(path);
  // A text of more UTF-8 bytes than any message holds, even in euro signs (three bytes
  // each, one in the display code): refused by its length, never converted.
  const std::string tooLong(3 * 65535 + 1, 'a');
  const std::string afterZero("発A\0B", 6);
  struct Case {
    const char* name;
    std::vector<msg::TextReplacement> replacements;
    ErrorKind cause;
    size_t line;      // of the entry refused
    size_t position;  // the character the cause names, or 0
  };
  const Case cases[] = {
      {"id past the list", {{1, "ok", 4}, {3, "x", 7}}, ErrorKind::NoSuchMessage, 7, 0},
      {"negative id", {{-1, "x", 2}}, ErrorKind::NoSuchMessage, 2, 0},
      {"second text refused", {{1, "ok", 3}, {0, "😀", 5}}, ErrorKind::SaveRefused, 5, 0},
      {"id given twice", {{1, "ok", 3}, {2, "a", 4}, {1, "ok", 9}}, ErrorKind::DuplicateId, 9, 0},
      {"text after U+0000", {{1, "ok", 3}, {2, afterZero, 6}}, ErrorKind::ZeroCharacter, 6, 3},
      {"longer than any message", {{2, tooLong, 8}}, ErrorKind::TextTooLong, 8, 0},
      // A refusal of an earlier kind wins, wherever it stands.
      {"text refused, then an id", {{0, "😀", 2}, {5, "x", 9}}, ErrorKind::NoSuchMessage, 9, 0},
      {"text refused, then U+0000",
       {{0, "😀", 2}, {2, afterZero, 6}},
       ErrorKind::ZeroCharacter,
       6,
       3},
      {"U+0000, then an id given twice",
       {{2, afterZero, 6}, {1, "ok", 7}, {1, "ok", 8}},
       ErrorKind::DuplicateId,
       8,
       0},
  };
  for (const Case& c : cases) {
    try {
      editor.ReplaceTexts(c.replacements, "in.csv", msg::DisplayMode::Table);
      ADD_FAILURE() << c.name << ": accepted";
    } catch (const msg::MsgError& e) {
      EXPECT_EQ(e.kind(), ErrorKind::ImportEntryRefused) << c.name;
      EXPECT_EQ(e.details().path, "in.csv") << c.name;
      EXPECT_EQ(e.details().line, c.line) << c.name;
      ASSERT_NE(e.cause(), nullptr) << c.name;
      EXPECT_EQ(e.cause()->kind(), c.cause) << c.name;
      if (c.position != 0) {
        EXPECT_EQ(e.cause()->details().position, c.position) << c.name;
      }
    }
    EXPECT_EQ(List()[1], hair + "a") << c.name;
    EXPECT_FALSE(editor.HasUnwrittenEdits()) << c.name;
  }
  // 发 stays 髮 where it was shown, a line feed given back as CR LF stays one, 举 is
  // typed.
  EXPECT_EQ(editor.ReplaceTexts({{1, "发举"}, {2, "x\r\ny"}}, {}, msg::DisplayMode::Table), 1u);
  EXPECT_EQ(List(), (std::vector<std::string>{"keep", hair + kJu, "x\ny"}));
  EXPECT_TRUE(editor.HasUnwrittenEdits());

  Load(Make("p", msgtest::CompressedFile({"a"})));
  try {
    editor.ReplaceTexts({{0, "b"}}, {}, msg::DisplayMode::Table);
    ADD_FAILURE() << "compressed file accepted";
  } catch (const msg::MsgError& e) {
    EXPECT_EQ(e.kind(), ErrorKind::ImportCompressed);
  }
}

// A file replaced under its name (as editors save: a new file renamed over the old)
// is a change too, also while the editor holds the lock it took on the old one.
TEST_F(EditorTest, FileReplacedUnderItsNameIsNotOverwritten) {
  const std::string path = Make("s", msgtest::StoredFile({"zero", "one"}));
  const Bytes theirs = msgtest::StoredFile({"theirs", "too"});
  const auto replace = [&] {
    msgtest::WriteFile(dir.File("new"), theirs);
    fs::rename(dir.File("new"), path);
  };
  for (const bool locked : {false, true}) {
    msgtest::WriteFile(path, msgtest::StoredFile({"zero", "one"}));
    if (locked) {
      editor.LoadFileLocked(path);
    } else {
      Load(path);
    }
    ASSERT_EQ(editor.ReplaceTexts({{1, "mine"}}, {}, msg::DisplayMode::Table), 1u);
    replace();
    EXPECT_EQ(RefusalOf(editor.Write()), ErrorKind::FileChanged) << locked;
    EXPECT_EQ(msgtest::ReadFile(path), theirs) << locked;
    EXPECT_FALSE(fs::exists(path + ".bak")) << locked;
  }
  msgtest::WriteFile(path, msgtest::StoredFile({"zero", "one"}));
  try {
    editor.ImportFile(path, Replacements({{1, "mine"}}, replace), "in.json",
                      msg::DisplayMode::Table);
    ADD_FAILURE() << "import wrote over the new file";
  } catch (const msg::MsgError& e) {
    EXPECT_EQ(e.kind(), ErrorKind::FileChanged);
  }
  EXPECT_EQ(msgtest::ReadFile(path), theirs);
}

// Import in one go: the same file as ReplaceTexts and Write make, the same refusals
// with the file untouched, no write when nothing changed, a change made by someone else
// while the texts were converted kept, and the editor closed whatever happened.
TEST_F(EditorTest, ImportFileWritesWhatReplaceTextsAndWriteWould) {
  const std::string hair = "\xBE\x76";  // 髮, shown as 发
  const std::vector<std::string> texts = {"keep", hair + "a", "x\ny"};
  const std::vector<msg::TextReplacement> edits = {{1, "发举"}, {2, "x\r\ny"}, {0, "keep"}};
  const std::string viaList = Make("list", msgtest::StoredFile(texts));
  Load(viaList);
  ASSERT_EQ(editor.ReplaceTexts(edits, {}, msg::DisplayMode::Table), 1u);
  ASSERT_TRUE(editor.Write().Done());

  const std::string path = Make("s", msgtest::StoredFile(texts));
  const Bytes original = msgtest::ReadFile(path);
  int converted = 0;
  const auto count = [&] { ++converted; };
  EXPECT_EQ(editor.ImportFile(path, Replacements(edits, count), "in.json", msg::DisplayMode::Table),
            1u);
  EXPECT_EQ(converted, 1);
  EXPECT_EQ(msgtest::ReadFile(path), msgtest::ReadFile(viaList));
  EXPECT_EQ(msgtest::ReadFile(path + ".bak"), original);
  EXPECT_EQ(editor.document().state(), MsgDocument::State::Empty);
  fs::remove(path + ".bak");

  struct Case {
    const char* name;
    std::string file;
    std::vector<msg::TextReplacement> replacements;
    std::function<void()> meanwhile;  // run once every text is taken
    std::optional<ErrorKind> refusal;
    std::optional<ErrorKind> cause;
  };
  const Bytes theirs = msgtest::StoredFile({"theirs"});
  const Case cases[] = {
      {"nothing changed", path, {{1, "发举"}, {2, "x\r\ny"}}, {}, std::nullopt, std::nullopt},
      {"text refused",
       path,
       {{0, "ok"}, {1, "😀"}},
       {},
       ErrorKind::ImportEntryRefused,
       ErrorKind::SaveRefused},
      {"id past the list",
       path,
       {{3, "x"}},
       {},
       ErrorKind::ImportEntryRefused,
       ErrorKind::NoSuchMessage},
      {"changed meanwhile",
       path,
       {{0, "mine"}},
       [&] { msgtest::WriteFile(path, theirs); },
       ErrorKind::FileChanged,
       std::nullopt},
      {"compressed",
       Make("p", msgtest::CompressedFile({"a"})),
       {{0, "b"}},
       {},
       ErrorKind::ImportCompressed,
       std::nullopt},
  };
  for (const Case& c : cases) {
    const Bytes before = msgtest::ReadFile(c.file);
    std::optional<ErrorKind> refusal, cause;
    try {
      EXPECT_EQ(editor.ImportFile(c.file, Replacements(c.replacements, c.meanwhile), "in.json",
                                  msg::DisplayMode::Table),
                0u)
          << c.name;
    } catch (const msg::MsgError& e) {
      refusal = e.kind();
      if (e.cause() != nullptr) cause = e.cause()->kind();
    }
    EXPECT_EQ(refusal, c.refusal) << c.name;
    EXPECT_EQ(cause, c.cause) << c.name;
    EXPECT_EQ(msgtest::ReadFile(c.file), c.meanwhile ? theirs : before) << c.name;
    EXPECT_FALSE(fs::exists(c.file + ".bak")) << c.name;
    EXPECT_EQ(TemporaryFiles(), 0) << c.name;
    EXPECT_EQ(editor.document().state(), MsgDocument::State::Empty) << c.name;
    msgtest::WriteFile(c.file, before);
  }
}

// An import whose texts come in the messages' order writes the new block as they come;
// one out of that order, early or late, carries on in memory with what was written so
// far (more than the mebibyte gathered before a write). Either way the file is the one
// ReplaceTexts and Write make, and no temporary file is left. A disk that fills up
// halfway fails the import as a write that fails, leaving the file as it was.
TEST_F(EditorTest, ImportFileWritesTheSameFileWhateverTheOrderOfItsTexts) {
  std::vector<std::string> texts, changedTexts;
  for (int k = 0; k < 600; ++k) texts.push_back(std::string(4000, 'a') + std::to_string(k));
  std::vector<msg::TextReplacement> inOrder;
  for (size_t k = 0; k < texts.size(); k += 3) changedTexts.push_back(texts[k] + "!");
  for (size_t k = 0; k < changedTexts.size(); ++k) {
    inOrder.push_back({static_cast<int>(3 * k), changedTexts[k]});
  }
  const std::string viaList = Make("list", msgtest::StoredFile(texts));
  Load(viaList);
  ASSERT_EQ(editor.ReplaceTexts(inOrder, {}, msg::DisplayMode::Table), inOrder.size());
  ASSERT_TRUE(editor.Write().Done());
  const Bytes expected = msgtest::ReadFile(viaList);

  auto reversed = inOrder, lastTwoSwapped = inOrder;
  std::reverse(reversed.begin(), reversed.end());
  std::swap(lastTwoSwapped.end()[-1], lastTwoSwapped.end()[-2]);
  for (const auto& order : {inOrder, reversed, lastTwoSwapped}) {
    const std::string path = Make("s", msgtest::StoredFile(texts));
    EXPECT_EQ(editor.ImportFile(path, order, "in.json", msg::DisplayMode::Table), order.size());
    EXPECT_EQ(msgtest::ReadFile(path), expected) << order.front().id << " first";
    EXPECT_EQ(TemporaryFiles(), 0) << order.front().id << " first";
  }

#ifndef _WIN32  // a file-size limit (setrlimit) makes a write fail, as a full disk would
  const std::string path = Make("s", msgtest::StoredFile(texts));
  const Bytes original = msgtest::ReadFile(path);
  struct rlimit old {};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
  auto oldHandler = signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = old;
  small.rlim_cur = original.size() / 2;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  // A refusal further on still comes first, as where nothing is written before the end.
  auto refusedAtTheEnd = inOrder;
  refusedAtTheEnd.push_back({static_cast<int>(texts.size()), "x"});
  std::vector<msg::MsgError> errors;
  for (const auto& replacements : {refusedAtTheEnd, inOrder}) {
    try {
      editor.ImportFile(path, replacements, "in.json", msg::DisplayMode::Table);
    } catch (const msg::MsgError& e) {
      errors.push_back(e);
    }
  }
  setrlimit(RLIMIT_FSIZE, &old);
  signal(SIGXFSZ, oldHandler);
  ASSERT_EQ(errors.size(), 2u);
  EXPECT_EQ(errors[0].kind(), ErrorKind::ImportEntryRefused) << errors[0].what();
  EXPECT_EQ(errors[1].kind(), ErrorKind::WriteFailed) << errors[1].what();
  EXPECT_EQ(errors[1].details().systemError, EFBIG);
  EXPECT_EQ(msgtest::ReadFile(path), original);
  EXPECT_EQ(TemporaryFiles(), 0);
#endif
}

// A span the writer would not have made (a zero byte inside, no terminator) is written
// anew as its text reads, and a span as the writer makes it is kept: the file is the
// one ReplaceTexts and Write make. The import changes only message 0.
TEST_F(EditorTest, ImportFileWritesOddSpansAsWriteDoes) {
  const std::string spans[] = {std::string("keep\5\5\5", 7), std::string("ab\0cd\5\5\5", 8),
                               "end\x07"};
  Bytes block = {3, 0};
  uint32_t offset = 2 + 4 * 3;
  for (const std::string& span : spans) {
    for (int k = 0; k < 4; ++k) block.push_back(static_cast<uint8_t>(offset >> (8 * k)));
    offset += static_cast<uint32_t>(span.size());
  }
  for (const std::string& span : spans) block.insert(block.end(), span.begin(), span.end());
  const auto size = static_cast<uint32_t>(block.size());
  const Bytes odd = msgtest::RawFile(size, size, block);
  const std::string viaList = Make("list", odd);
  Load(viaList);
  ASSERT_EQ(editor.ReplaceTexts({{0, "new"}}, {}, msg::DisplayMode::Table), 1u);
  ASSERT_TRUE(editor.Write().Done());
  const std::string path = Make("odd", odd);
  EXPECT_EQ(editor.ImportFile(path, {{0, "new"}}, "in.json", msg::DisplayMode::Table), 1u);
  EXPECT_EQ(msgtest::ReadFile(path), msgtest::ReadFile(viaList));
  Load(path);
  EXPECT_EQ(List(), (std::vector<std::string>{"new", "ab", "end"}));
}

// The marks the window shows in bold: each message changed by Save or ReplaceTexts,
// until Write or another load.
TEST_F(EditorTest, UnwrittenMarksFollowSavesWritesAndLoads) {
  const std::string path = Make("s", msgtest::StoredFile({"zero", "one", "two", "three"}));
  Load(path);
  const auto marked = [this] {
    std::vector<int> numbers;
    for (int n = -1; n <= 4; ++n)
      if (editor.IsUnwritten(n)) numbers.push_back(n);
    return numbers;
  };
  Select(1);
  ASSERT_TRUE(Save().Done());  // unchanged: nothing to write
  EXPECT_EQ(marked(), std::vector<int>{});
  memo = "uno";
  ASSERT_TRUE(Save().Done());
  EXPECT_EQ(editor.ReplaceTexts({{3, "tres"}, {0, "zero"}}, {}, msg::DisplayMode::Table), 1u);
  EXPECT_EQ(marked(), (std::vector<int>{1, 3}));
  Select(2);
  memo = "\xF0";  // refused: not UTF-8
  EXPECT_FALSE(Save().Done());
  EXPECT_EQ(marked(), (std::vector<int>{1, 3}));

  ASSERT_TRUE(editor.Write().Done());
  EXPECT_EQ(marked(), std::vector<int>{});
  Select(0);
  memo = "cero";
  ASSERT_TRUE(Save().Done());
  EXPECT_EQ(marked(), std::vector<int>{0});
  Load(path);  // the edit is dropped with the list
  EXPECT_EQ(marked(), std::vector<int>{});
  EXPECT_EQ(editor.ReplaceTexts({{2, "dos"}}, {}, msg::DisplayMode::Table), 1u);
  editor.LoadFileLocked(path);  // so is one dropped by a locked load
  EXPECT_EQ(marked(), std::vector<int>{});
}

// Write and Extract rewrite only the file that was loaded: one changed since, in its
// bytes, its size or only its time, is refused before any backup is made, and Write
// may be told to overwrite it. The editor's own rewrites do not count as changes.
TEST_F(EditorTest, FileChangedSinceTheLoadIsNotOverwritten) {
  auto setTime = [](const std::string& path, int64_t seconds) {
    const auto time =
        std::chrono::file_clock::from_sys(std::chrono::sys_seconds(std::chrono::seconds(seconds)));
    std::error_code ec;
    std::filesystem::last_write_time(path, time, ec);
    ASSERT_FALSE(ec) << ec.message();
  };
  struct Case {
    const char* name;
    std::function<void(const std::string&)> change;
  };
  const Case cases[] = {
      {"same size and time, other bytes",
       [&](const std::string& p) {
         msgtest::WriteFile(p, msgtest::StoredFile({"ZERO", "one"}));
         setTime(p, 1'000'000'000);
       }},
      {"same size and time, another byte before the dictionary",
       [&](const std::string& p) {
         Bytes b = msgtest::ReadFile(p);
         b[3] ^= 1;
         msgtest::WriteFile(p, b);
         setTime(p, 1'000'000'000);
       }},
      {"grown past the data region",
       [](const std::string& p) {
         Bytes b = msgtest::ReadFile(p);
         b.push_back(7);
         msgtest::WriteFile(p, b);
       }},
      {"only its time", [&](const std::string& p) { setTime(p, 1'000'000'123); }},
  };
  for (const Case& c : cases) {
    const std::string path = Make("s", msgtest::StoredFile({"zero", "one"}));
    setTime(path, 1'000'000'000);
    Load(path);
    ASSERT_EQ(editor.ReplaceTexts({{1, "mine"}}, {}, msg::DisplayMode::Table), 1u);
    c.change(path);
    const Bytes theirs = msgtest::ReadFile(path);
    EXPECT_EQ(RefusalOf(editor.Write()), ErrorKind::FileChanged) << c.name;
    EXPECT_EQ(msgtest::ReadFile(path), theirs) << c.name;
    EXPECT_FALSE(fs::exists(path + ".bak")) << c.name;
    EXPECT_TRUE(editor.HasUnwrittenEdits()) << c.name;

    ASSERT_TRUE(editor.Write(true).Done()) << c.name;
    EXPECT_EQ(msgtest::ReadFile(path + ".bak"), theirs) << c.name;
    ASSERT_EQ(editor.ReplaceTexts({{0, "again"}}, {}, msg::DisplayMode::Table), 1u);
    ASSERT_TRUE(editor.Write().Done()) << c.name;  // its own rewrite is no change
    MsgDocument written;
    written.LoadMsgFile(path);
    EXPECT_EQ(written.MsgList, (std::vector<std::string>{"again", "mine"})) << c.name;
    fs::remove(path + ".bak");
  }

  // A compressed file is known by its region's digest: a changed byte of its stream is
  // found, though the load kept none of it.
  const Bytes packedFile = msgtest::CompressedFile({"a", "bc", "def"});
  const size_t regionEnd = packedFile.size();  // the region is the rest of the file
  const Case packedCases[] = {
      {"only its time", [&](const std::string& p) { setTime(p, 1'000'000'123); }},
      {"the stream's first byte, same time",
       [&](const std::string& p) {
         Bytes b = msgtest::ReadFile(p);
         b[msg::kHeaderSize] ^= 1;
         msgtest::WriteFile(p, b);
         setTime(p, 1'000'000'000);
       }},
      {"the stream's last byte, same time",
       [&](const std::string& p) {
         Bytes b = msgtest::ReadFile(p);
         b[regionEnd - 1] ^= 0x80;
         msgtest::WriteFile(p, b);
         setTime(p, 1'000'000'000);
       }},
  };
  for (const Case& c : packedCases) {
    const std::string packed = Make("p", packedFile);
    setTime(packed, 1'000'000'000);
    Load(packed);
    c.change(packed);
    const Bytes theirs = msgtest::ReadFile(packed);
    EXPECT_EQ(RefusalOf(editor.Extract()), ErrorKind::FileChanged) << c.name;
    EXPECT_EQ(msgtest::ReadFile(packed), theirs) << c.name;
    EXPECT_FALSE(fs::exists(packed + ".old")) << c.name;
  }
}

// After its own rewrite the editor compares the file with what it wrote: a later change
// that keeps the size and the time is found all the same.
TEST_F(EditorTest, ChangeAfterItsOwnRewriteIsFound) {
  for (const bool extract : {false, true}) {
    const std::string path = LoadStored({"zero", "one"}, extract);
    if (!extract) {  // the rewrite is a Write
      ASSERT_EQ(editor.ReplaceTexts({{1, "mine"}}, {}, msg::DisplayMode::Table), 1u);
      ASSERT_TRUE(editor.Write().Done());
    }
    const auto time = fs::last_write_time(path);
    Bytes changed = msgtest::ReadFile(path);
    changed[msg::kHeaderSize + 12] ^= 1;  // in the first text
    msgtest::WriteFile(path, changed);
    fs::last_write_time(path, time);
    ASSERT_EQ(editor.ReplaceTexts({{0, "again"}}, {}, msg::DisplayMode::Table), 1u);
    EXPECT_EQ(RefusalOf(editor.Write()), ErrorKind::FileChanged) << extract;
    EXPECT_EQ(msgtest::ReadFile(path), changed) << extract;
  }
}

// Pack compresses the block the file holds: after a Write, the one just written.
TEST_F(EditorTest, PackAfterWritePacksWhatWasWritten) {
  for (const bool extractFirst : {false, true}) {
    const std::string path = LoadStored({"one", "two"}, extractFirst);
    ASSERT_EQ(editor.ReplaceTexts({{1, "zwei"}}, {}, msg::DisplayMode::Table), 1u);
    ASSERT_TRUE(editor.Write().Done());
    const CommandResult packed = editor.Pack();
    ASSERT_TRUE(packed.Done()) << packed.refusal->what();
    MsgEditor other;
    other.LoadFile(path);
    ASSERT_EQ(other.document().state(), MsgDocument::State::Compressed);
    ASSERT_TRUE(other.Extract().Done());
    EXPECT_EQ(other.document().MsgList, (std::vector<std::string>{"one", "zwei"})) << extractFirst;
  }
}

TEST_F(EditorTest, CloseReleasesTheDocument) {
  Load(Make("s", msgtest::StoredFile({"a"})));
  const uint64_t listed = editor.document().ListVersion();
  editor.Close();
  EXPECT_TRUE(editor.document().Data.empty());
  EXPECT_TRUE(List().empty());
  EXPECT_EQ(editor.document().state(), MsgDocument::State::Empty);
  EXPECT_TRUE(editor.document().FileName.empty());
  EXPECT_GT(editor.document().ListVersion(), listed);
}

}  // namespace
