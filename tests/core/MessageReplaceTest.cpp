// Find and replace over the messages as the memo shows them: occurrences found exactly
// as typed, each hit shown before and after in its line, and each changed message saved
// through the editor's Save (untouched bytes kept, marked, undone one message at a
// time), a message whose save refuses left as it was while the others are saved.
#include "msgcore/edit/MessageReplace.h"

#include <gtest/gtest.h>

#include "msgcore/edit/MsgEditor.h"
#include "msgcore/text/Jislib.h"
#include "support/MsgFixtures.h"

using msg::DisplayMode;
using msg::ErrorKind;
using msg::MessageReplace;
using msg::ReplaceScope;
using msg::ReplaceVerdict;

namespace {

// Game codes: 髮 and 發 both show as 发 (and 发 typed is stored as 發); 焲 shows as
// the filler "??" in the table display and as itself in the full display.
const std::string kHair = "\xBE\x76";
const std::string kFa = "\xB5\x6F";
const std::string kFiller = "\xDA\x61";

TEST(MessageReplaceText, ReplacesEveryOccurrenceExactlyAsTyped) {
  struct Case {
    const char* name;
    std::string memo, find, replacement;
    std::optional<std::string> after;  // none: no occurrence
    std::vector<size_t> before, at;    // each occurrence's offset in the old and new text
  };
  const Case cases[] = {
      {"one", "the gate", "gate", "door", "the door", {4}, {4}},
      {"a letter's case matters", "Gate gate GATE", "gate", "door", "Gate door GATE", {5}, {5}},
      {"left to right, no overlaps", "aaaaa", "aa", "b", "bba", {0, 2}, {0, 1}},
      {"longer, then shorter", "x发y发", "发", "頭髮", "x頭髮y頭髮", {1, 5}, {1, 8}},
      {"deleted", "a, b, c", ", ", "", "abc", {1, 4}, {1, 2}},
      {"a line break typed is the memo's", "a\r\nb\r\na", "a\nb", "c\rd", "c\r\nd\r\na", {0}, {0}},
      {"none", "the gate", "door", "x", std::nullopt, {}, {}},
      {"nothing to find", "the gate", "", "x", std::nullopt, {}, {}},
      {"not UTF-8: nothing to find", "发", "\xE5", "x", std::nullopt, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const MessageReplace replace(c.find, c.replacement);
    const std::optional<msg::ReplacedMessage> m = replace.ReplaceIn(c.memo, 7);
    ASSERT_EQ(m.has_value(), c.after.has_value());
    if (!m) continue;
    EXPECT_EQ(m->number, 7);
    EXPECT_EQ(m->before, c.memo);
    EXPECT_EQ(m->after, *c.after);
    std::vector<size_t> before, at;
    for (const msg::ReplaceHit& hit : m->hits) {
      before.push_back(hit.before);
      at.push_back(hit.after);
    }
    EXPECT_EQ(before, c.before);
    EXPECT_EQ(at, c.at);
  }
}

TEST(MessageReplaceText, PreviewShowsTheHitInItsLineBeforeAndAfter) {
  struct Case {
    const char* name;
    std::string memo, find, replacement;
    size_t hit;
    std::string before, after;
  };
  const std::string ten = "0123456789";
  const std::string tenFa = "发发发发发发发发发发";
  const Case cases[] = {
      {"a short line whole", "open the gate now", "gate", "door", 0, "open the gate now",
       "open the door now"},
      {"cut on both sides", "abc" + ten + "gate" + ten + "xyz", "gate", "door", 0,
       "…" + ten + "gate" + ten + "…", "…" + ten + "door" + ten + "…"},
      {"ten characters, not bytes", "发发" + tenFa + "!x", "!", "?", 0, "…" + tenFa + "!x",
       "…" + tenFa + "?x"},
      {"only its own line", "first line\r\nthe gate\r\nlast line", "gate", "door", 0, "the gate",
       "the door"},
      {"the others it reaches shown whole", "gate gate012345678gate", "gate", "wide door", 1,
       "gate gate012345678gate", "wide door wide door012345678wide door"},
      {"the next one's stretch", "ab ab", "ab", "", 1, "ab ab", " "},
      {"a line break looked for shows as a space", "a\r\nb", "a\nb", "c", 0, "a  b", "c"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const MessageReplace replace(c.find, c.replacement);
    const std::optional<msg::ReplacedMessage> m = replace.ReplaceIn(c.memo, 0);
    ASSERT_TRUE(m);
    const msg::HitPreview preview = replace.Preview(*m, c.hit);
    EXPECT_EQ(preview.before, c.before);
    EXPECT_EQ(preview.after, c.after);
  }
}

struct MessageReplaceTest : ::testing::Test {
  static void SetUpTestSuite() { msg::TJisTable tables; }

  msgtest::TempDir dir;
  msg::MsgEditor editor;

  void Load(const std::vector<std::string>& texts) {
    msgtest::WriteFile(dir.File("r.msg"), msgtest::StoredFile(texts));
    editor.LoadFile(dir.File("r.msg"));
  }
  const std::vector<std::string>& List() const { return editor.document().MsgList; }
  std::vector<int> Unwritten() const {
    std::vector<int> marked;
    for (int n = 0; n < static_cast<int>(List().size()); ++n) {
      if (editor.IsUnwritten(n)) marked.push_back(n);
    }
    return marked;
  }
  static std::vector<int> Numbers(const std::vector<ReplaceVerdict>& verdicts) {
    std::vector<int> numbers;
    for (const ReplaceVerdict& v : verdicts) numbers.push_back(v.number);
    return numbers;
  }
};

TEST_F(MessageReplaceTest, FindsWhatShowShowsInTheScopeAndMode) {
  Load({kHair + "gate", "Gate", kFiller + "x", "gate gate", kFa + "\r\ngate"});
  const MessageReplace gate("gate", "door");
  const std::vector<msg::ReplacedMessage> all =
      gate.Find(editor, ReplaceScope::AllMessages(), DisplayMode::Table);
  ASSERT_EQ(all.size(), 3u);
  EXPECT_EQ(all[0].number, 0);
  EXPECT_EQ(all[0].before, "发gate");
  EXPECT_EQ(all[1].number, 3);
  EXPECT_EQ(all[1].hits.size(), 2u);
  EXPECT_EQ(all[2].number, 4);
  EXPECT_EQ(all[2].after, "发\r\ndoor");

  EXPECT_TRUE(gate.Find(editor, ReplaceScope::Message(1), DisplayMode::Table).empty());
  EXPECT_EQ(gate.Find(editor, ReplaceScope::Message(3), DisplayMode::Table).size(), 1u);
  try {
    gate.Find(editor, ReplaceScope::Message(5), DisplayMode::Table);
    ADD_FAILURE() << "a message outside the list";
  } catch (const msg::MsgError& e) {
    EXPECT_EQ(e.kind(), ErrorKind::ListIndexOutOfBounds);
  }

  // The filler shows only in the table display; the full display shows 焲 itself.
  const MessageReplace filler("??", "!");
  EXPECT_EQ(filler.Find(editor, ReplaceScope::AllMessages(), DisplayMode::Table).size(), 1u);
  EXPECT_TRUE(filler.Find(editor, ReplaceScope::AllMessages(), DisplayMode::Full).empty());
  EXPECT_EQ(
      MessageReplace("焲", "!").Find(editor, ReplaceScope::AllMessages(), DisplayMode::Full).size(),
      1u);
}

TEST_F(MessageReplaceTest, ApplySavesEachMessageAsTheMemoWouldAndUndoTakesOneBack) {
  const std::vector<std::string> texts = {kHair + "gate", "Gate", "a\ngate gate", "none",
                                          kFa + "gate"};
  Load(texts);
  const std::vector<ReplaceVerdict> verdicts =
      MessageReplace("gate", "door").Apply(editor, ReplaceScope::AllMessages(), DisplayMode::Table);
  EXPECT_EQ(Numbers(verdicts), (std::vector<int>{0, 2, 4}));
  for (const ReplaceVerdict& v : verdicts) {
    EXPECT_TRUE(v.changed) << v.number;
    EXPECT_FALSE(v.refusal) << v.number;
  }
  EXPECT_EQ(verdicts[1].hits, 2u);
  // 髮 keeps its bytes (typed, 发 would be 發), and the lone line feed stays one.
  EXPECT_EQ(List(), (std::vector<std::string>{kHair + "door", "Gate", "a\ndoor door", "none",
                                              kFa + "door"}));
  EXPECT_EQ(Unwritten(), (std::vector<int>{0, 2, 4}));

  // Each message's replacement is one Save of it.
  ASSERT_TRUE(editor.UndoSave(2));
  EXPECT_EQ(List()[2], texts[2]);
  EXPECT_EQ(Unwritten(), (std::vector<int>{0, 4}));
  EXPECT_FALSE(editor.UndoSave(2));

  // One message only; a replacement that gives the same text changes and marks nothing.
  const std::vector<ReplaceVerdict> one =
      MessageReplace("gate", "gates").Apply(editor, ReplaceScope::Message(2), DisplayMode::Table);
  EXPECT_EQ(Numbers(one), std::vector<int>{2});
  EXPECT_EQ(List()[2], "a\ngates gates");
  EXPECT_EQ(List()[0], kHair + "door");
  const std::vector<ReplaceVerdict> same =
      MessageReplace("door", "door").Apply(editor, ReplaceScope::Message(0), DisplayMode::Table);
  ASSERT_EQ(same.size(), 1u);
  EXPECT_FALSE(same[0].changed);
  EXPECT_FALSE(same[0].refusal);
  ASSERT_TRUE(editor.UndoSave(0));  // the first replacement's Save, the only one
  EXPECT_EQ(List()[0], texts[0]);
  EXPECT_FALSE(editor.CanUndoSave(0));
}

TEST_F(MessageReplaceTest, ARefusedMessageStaysAsItWasWhileTheOthersAreSaved) {
  // At the longest text a message can hold: one more byte is refused.
  const std::string longest = std::string(msg::kMaxTextLength - 4, 'a') + "gate";
  const std::vector<std::string> texts = {"gate", longest, "x gate"};
  Load(texts);
  const std::vector<ReplaceVerdict> longer =
      MessageReplace("gate", "gates")
          .Apply(editor, ReplaceScope::AllMessages(), DisplayMode::Table);
  ASSERT_EQ(Numbers(longer), (std::vector<int>{0, 1, 2}));
  ASSERT_TRUE(longer[1].refusal);
  EXPECT_EQ(longer[1].refusal->kind(), ErrorKind::DisplayTextTooLong);
  EXPECT_FALSE(longer[1].changed);
  EXPECT_EQ(List(), (std::vector<std::string>{"gates", longest, "x gates"}));
  EXPECT_EQ(Unwritten(), (std::vector<int>{0, 2}));

  // A character the game cannot store is named where it would stand in each message.
  const std::vector<ReplaceVerdict> refused =
      MessageReplace("gates", "乢").Apply(editor, ReplaceScope::AllMessages(), DisplayMode::Table);
  ASSERT_EQ(Numbers(refused), (std::vector<int>{0, 2}));
  std::vector<size_t> positions;
  for (const ReplaceVerdict& v : refused) {
    ASSERT_TRUE(v.refusal);
    EXPECT_EQ(v.refusal->kind(), ErrorKind::SaveRefused);
    ASSERT_EQ(v.refusal->details().characters.size(), 1u);
    EXPECT_EQ(v.refusal->details().characters[0].text, "乢");
    positions.push_back(v.refusal->details().characters[0].position);
  }
  EXPECT_EQ(positions, (std::vector<size_t>{1, 3}));
  EXPECT_EQ(List(), (std::vector<std::string>{"gates", longest, "x gates"}));
}

}  // namespace
