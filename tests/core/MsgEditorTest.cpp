// The editor's commands through a recording view: whole workflows on files made by
// the tests, the states and buttons, each refusal leaving file and state as they were,
// and Save keeping every character the user did not change.
#include "msgcore/MsgEditor.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "msgcore/Jislib.h"
#include "msgcore/MsgError.h"
#include "support/MsgFixtures.h"
#include "support/RecordingView.h"
#include "support/SampleText.h"

using msg::MsgDocument;
using msg::MsgEditor;
using msg::MsgView;
using msgtest::Bytes;
namespace fs = std::filesystem;

namespace {

struct EditorTest : ::testing::Test {
  static void SetUpTestSuite() { msg::TJisTable tables; }

  msgtest::TempDir dir;
  msgtest::RecordingView view;
  MsgEditor editor{view};

  std::string Make(const std::string& name, const Bytes& bytes) {
    msgtest::WriteFile(dir.File(name), bytes);
    return dir.File(name);
  }
  void Load(const std::string& path) {
    view.dialogAnswer = path;
    editor.Load();
  }
  void Select(int index) {
    view.selected = index;
    editor.Show();
  }
  const std::vector<std::string>& List() { return editor.document().MsgList; }
  bool Enabled(MsgView::Button b) { return view.Enabled(b); }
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
  EXPECT_TRUE(Enabled(MsgView::Button::Extract));

  ASSERT_TRUE(editor.Extract());
  EXPECT_EQ(view.messages.back(), "成功解压" + path + "，原文件保存为" + path + ".old");
  EXPECT_EQ(msgtest::ReadFile(path + ".old"), original);
  EXPECT_EQ(List(), texts);
  EXPECT_EQ(view.numbers, 3);
  EXPECT_EQ(view.selected, -1);
  EXPECT_EQ(editor.document().state(), MsgDocument::State::Extracted);

  Select(1);
  EXPECT_EQ(view.memo, "举\r\n发");
  view.memo = "举\r\n发X";
  ASSERT_TRUE(editor.Save());
  EXPECT_EQ(List()[1], kJu + "\r\n" + kFa + "X");
  EXPECT_TRUE(editor.HasUnwrittenEdits());

  const Bytes beforeWrite = msgtest::ReadFile(path);
  ASSERT_TRUE(editor.Write());
  EXPECT_FALSE(editor.HasUnwrittenEdits());
  EXPECT_EQ(msgtest::ReadFile(path + ".bak"), beforeWrite);

  msgtest::RecordingView otherView;
  MsgEditor other(otherView);
  other.LoadFile(path);
  EXPECT_EQ(other.document().state(), MsgDocument::State::Stored);
  EXPECT_EQ(other.document().MsgList,
            (std::vector<std::string>{"first", kJu + "\r\n" + kFa + "X", "third"}));
}

TEST_F(EditorTest, ButtonsFollowTheFourStates) {
  const std::string stored = Make("s", msgtest::StoredFile({"a", "b"}));
  const std::string packed = Make("p", msgtest::CompressedFile({"x"}));
  auto buttons = [&] {
    return std::vector<bool>{Enabled(MsgView::Button::Extract), Enabled(MsgView::Button::Save),
                             Enabled(MsgView::Button::Write)};
  };
  EXPECT_EQ(buttons(), (std::vector<bool>{false, false, false}));
  Load(stored);
  EXPECT_EQ(buttons(), (std::vector<bool>{false, true, true}));
  Load(packed);
  EXPECT_EQ(buttons(), (std::vector<bool>{true, true, true}));
  EXPECT_EQ(List(), (std::vector<std::string>{"a", "b"}));  // the stored file's, until Extract
  ASSERT_TRUE(editor.Extract());
  EXPECT_EQ(buttons(), (std::vector<bool>{true, true, true}));
  EXPECT_EQ(List(), (std::vector<std::string>{"x"}));
}

TEST_F(EditorTest, CancelledDialogAndFailedLoadChangeNothing) {
  const std::string path = Make("s", msgtest::StoredFile({"a"}));
  Load(path);
  view.memo = "typed";
  view.dialogAnswer.reset();
  editor.Load();
  view.dialogAnswer = dir.File("missing");
  EXPECT_THROW(editor.Load(), msg::MsgError);
  EXPECT_EQ(editor.document().FileName, path);
  EXPECT_EQ(List(), (std::vector<std::string>{"a"}));
  EXPECT_EQ(view.memo, "typed");
  EXPECT_EQ(view.listRebuilds, 1);
}

TEST_F(EditorTest, ExtractRefusalsWriteNothing) {
  const std::vector<std::string> texts = {"one", "two"};
  Bytes block = msg::BuildMsgBlock(texts);
  block.pop_back();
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
    const char* expected;
  };
  const Case cases[] = {
      {"stored", msgtest::StoredFile(texts), "没有压缩"},
      {"damaged",
       msg::BuildMsgFile(packed.Dict, static_cast<uint32_t>(cut.size()),
                         static_cast<uint32_t>(block.size()), cut),
       "压缩数据损坏"},
      {"not a block",
       msg::BuildMsgFile(bad.Dict, static_cast<uint32_t>(badStream.size()),
                         static_cast<uint32_t>(notABlock.size()), badStream),
       "不是有效的消息块"},
  };
  for (const Case& c : cases) {
    const std::string path = Make(c.name, c.file);
    Load(path);
    const auto state = editor.document().state();
    EXPECT_FALSE(editor.Extract()) << c.name;
    EXPECT_NE(view.messages.back().find(c.expected), std::string::npos)
        << c.name << ": " << view.messages.back();
    EXPECT_NE(view.messages.back().find(path), std::string::npos) << c.name;
    EXPECT_EQ(msgtest::ReadFile(path), c.file) << c.name;
    EXPECT_FALSE(fs::exists(path + ".old")) << c.name;
    EXPECT_EQ(editor.document().state(), state) << c.name;
  }
}

TEST_F(EditorTest, SecondExtractAndExtractAfterWriteAreRefused) {
  const std::string path = Make("p", msgtest::CompressedFile({"x"}));
  Load(path);
  ASSERT_TRUE(editor.Extract());
  fs::remove(path + ".old");
  EXPECT_FALSE(editor.Extract());
  ASSERT_TRUE(editor.Write());
  const Bytes written = msgtest::ReadFile(path);
  EXPECT_FALSE(editor.Extract());
  EXPECT_EQ(msgtest::ReadFile(path), written);
  EXPECT_FALSE(fs::exists(path + ".old"));
}

TEST_F(EditorTest, BeforeAnyLoadExtractAndWriteCannotWrite) {
  EXPECT_FALSE(editor.Extract());
  EXPECT_EQ(view.messages.back(), "无法写入文件");
  EXPECT_FALSE(editor.Write());
  EXPECT_EQ(view.messages.back(), "无法写入文件");
  EXPECT_EQ(view.listRebuilds, 0);
}

TEST_F(EditorTest, WriteRefusedWhileTheListIsNotTheFiles) {
  const std::string stored = Make("s", msgtest::StoredFile({"old file"}));
  const Bytes packedBytes = msgtest::CompressedFile({"x"});
  const std::string packed = Make("p", packedBytes);
  Load(stored);
  Load(packed);
  EXPECT_FALSE(editor.Write());
  EXPECT_NE(view.messages.back().find("请先解压"), std::string::npos);
  EXPECT_EQ(msgtest::ReadFile(packed), packedBytes);
  EXPECT_FALSE(fs::exists(packed + ".bak"));
}

TEST_F(EditorTest, FailedBackupStopsBeforeTheRewrite) {
  const Bytes original = msgtest::StoredFile({"a"});
  const std::string path = Make("s", original);
  fs::create_directory(path + ".bak");  // the backup cannot replace a folder
  Load(path);
  Select(0);
  view.memo = "b";
  ASSERT_TRUE(editor.Save());
  EXPECT_FALSE(editor.Write());
  EXPECT_NE(view.messages.back().find(path + ".bak"), std::string::npos) << view.messages.back();
  EXPECT_EQ(msgtest::ReadFile(path), original);
  EXPECT_TRUE(editor.HasUnwrittenEdits());
}

TEST_F(EditorTest, RemovedFileCannotBeWritten) {
  const std::string path = Make("s", msgtest::StoredFile({"a"}));
  Load(path);
  fs::remove(path);
  EXPECT_FALSE(editor.Write());
  EXPECT_EQ(view.messages.back(), "无法写入文件" + path);
  EXPECT_FALSE(fs::exists(path));
  EXPECT_FALSE(fs::exists(path + ".bak"));
}

TEST_F(EditorTest, SaveWithNothingSelectedIsAListIndexError) {
  try {
    editor.Save();  // before any load, as from the menu
    ADD_FAILURE() << "no error";
  } catch (const msg::ListIndexError& e) {
    EXPECT_STREQ(e.what(), "List index out of bounds (-1)");
  }
  Load(Make("s", msgtest::StoredFile({"a"})));
  view.memo = "b";
  EXPECT_THROW(editor.Save(), msg::ListIndexError);
  EXPECT_EQ(List(), (std::vector<std::string>{"a"}));
}

TEST_F(EditorTest, SaveRefusesWhatCannotBeStored) {
  Load(Make("s", msgtest::StoredFile({"a"})));
  Select(0);
  struct Case {
    std::string memo;
    std::vector<std::string> pieces;
  };
  const Case cases[] = {
      {"ok😀", {"第 3 个字符", "U+1F600", "GBK"}},
      {"乢", {"第 1 个字符", "U+4E62", "没有对应"}},  // a GBK character with no game code
      {std::string(65536, 'x'), {"65536"}},
  };
  for (const Case& c : cases) {
    view.memo = c.memo;
    EXPECT_FALSE(editor.Save());
    for (const auto& piece : c.pieces)
      EXPECT_NE(view.messages.back().find(piece), std::string::npos) << view.messages.back();
    EXPECT_EQ(List(), (std::vector<std::string>{"a"}));
  }
}

TEST_F(EditorTest, SaveOfEmptyMemoAndTheLongestText) {
  Load(Make("s", msgtest::StoredFile({"a", "b"})));
  Select(0);
  view.memo = "";
  ASSERT_TRUE(editor.Save());
  EXPECT_EQ(List()[0], "");
  Select(1);
  view.memo = std::string(65535, 'y');
  ASSERT_TRUE(editor.Save());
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
  EXPECT_EQ(view.memo.substr(0, 3), "发");
  ASSERT_TRUE(editor.Save());
  EXPECT_EQ(List()[0], message);
  EXPECT_FALSE(editor.HasUnwrittenEdits());

  // An edit changes only what it touches: the 'a' becomes 'Z' and a typed 举.
  std::string memo = view.memo;
  memo.replace(memo.find('a'), 1, "Z举");
  view.memo = memo;
  ASSERT_TRUE(editor.Save());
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
  EXPECT_EQ(view.memo, "七点，你好！（测试）€A");
  ASSERT_TRUE(editor.Save());
  EXPECT_EQ(List()[0], big5 + euro + "A");

  Select(1);
  view.memo = "€A七点，你好！（测试）€";
  ASSERT_TRUE(editor.Save());
  EXPECT_EQ(List()[1], euro + "A" + big5 + euro);
}

TEST_F(EditorTest, LineBreakShownAsPairGoesBackAsItWasAndTypedOnesArePairs) {
  Load(Make("s", msgtest::StoredFile({"a\nb", "xy"})));
  Select(0);
  EXPECT_EQ(view.memo, "a\r\nb");
  ASSERT_TRUE(editor.Save());
  EXPECT_EQ(List()[0], "a\nb");
  Select(1);
  view.memo = "x\r\ny";
  ASSERT_TRUE(editor.Save());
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
    ASSERT_TRUE(editor.Save()) << i;
  }
  EXPECT_EQ(List(), texts);
  ASSERT_TRUE(editor.Write());
  EXPECT_EQ(msgtest::ReadFile(path), original);
}

TEST_F(EditorTest, MemoIsKeptAcrossLoadsAndCloseReleases) {
  const std::string path = Make("s", msgtest::StoredFile({"a"}));
  Load(path);
  Select(0);
  Load(path);
  EXPECT_EQ(view.memo, "a");
  EXPECT_EQ(view.selected, -1);
  editor.Close();
  EXPECT_TRUE(editor.document().Data.empty());
  EXPECT_TRUE(List().empty());
}

}  // namespace
