// A message as the memo shows it and the way back: untouched characters keep their
// game bytes, however lossy their display and however much around them changed;
// changed ones are converted or refused, each refusal naming the characters; typed
// line breaks take the message's own; the limits of the display code.
#include "msgcore/edit/ShownMessage.h"

#include <gtest/gtest.h>

#include <thread>

#include "msgcore/error/MsgError.h"
#include "msgcore/format/MsgBlock.h"
#include "msgcore/text/Jislib.h"
#include "msgcore/text/MemoLineBreaks.h"

using msg::ErrorKind;
using msg::ShownMessage;

namespace {

// Game codes: 髮 and 發 both show as 发; 焲 shows as the filler "??"; FF FE is in
// no row and shows as U+FFFD; 举 shows as 举.
const std::string kHair = "\xBE\x76";
const std::string kFa = "\xB5\x6F";
const std::string kFiller = "\xDA\x61";
const std::string kUnknown = "\xFF\xFE";
const std::string kJu = "\xC1\x7C";

struct ShownMessageTest : ::testing::Test {
  static void SetUpTestSuite() { msg::TJisTable tables; }
  msg::ConversionCache cache;
};

const ShownMessage kNothing(msg::DisplayMode::Table);
const ShownMessage kNothingFull(msg::DisplayMode::Full);

// The refusal of `memo` over `shown`.
msg::MsgError RefusalOf(const ShownMessage& shown, const std::string& memo,
                        msg::ConversionCache& cache) {
  try {
    shown.ToGame(memo, cache);
  } catch (const msg::MsgError& e) {
    return e;
  }
  return msg::MsgError(ErrorKind::NoFileChosen);  // no refusal: a kind ToGame never gives
}

TEST_F(ShownMessageTest, ShowsEachCharacterWithTheMemosLineBreaks) {
  const ShownMessage shown = ShownMessage::FromGame(
      kHair + "a\n" + kFiller + kUnknown + "\r\n" + kJu + std::string(1, '\0') + "gone",
      msg::DisplayMode::Table, cache);
  EXPECT_EQ(shown.Text(), "发a\n??\uFFFD\r\n举");
  EXPECT_EQ(shown.MemoText(), "发a\r\n??\uFFFD\r\n举");
  EXPECT_EQ(shown.GameText(), kHair + "a\n" + kFiller + kUnknown + "\r\n" + kJu);
  EXPECT_EQ(shown.UnreadableCount(), 1u);
  EXPECT_EQ(shown.FillerCount(), 1u);
  // A lead byte with a line feed as its second byte is one character, not a break.
  const ShownMessage pair = ShownMessage::FromGame(
      "\xA4\x0A"
      "b",
      msg::DisplayMode::Table, cache);
  EXPECT_EQ(pair.MemoText(),
            "\uFFFD"
            "b");
  EXPECT_EQ(pair.UnreadableCount(), 1u);
}

TEST_F(ShownMessageTest, ToGameKeepsWhatWasNotTouched) {
  const std::string game = kHair + "a\n" + kFiller + kUnknown + "b\r" + kFa + "\x81";
  const ShownMessage shown = ShownMessage::FromGame(game, msg::DisplayMode::Table, cache);
  const std::string memo = shown.MemoText();  // 发a\r\n??\uFFFDb\r\n发\uFFFD
  struct Case {
    const char* name;
    std::string memo;
    std::string game;
  };
  const Case cases[] = {
      {"unchanged", memo, game},
      {"a typed character between kept ones", "发Za\r\n??\uFFFDb\r\n发\uFFFD",
       kHair + "Za\n" + kFiller + kUnknown + "b\r" + kFa + "\x81"},
      {"a character deleted between kept ones", "发\r\n??\uFFFDb\r\n发\uFFFD",
       kHair + "\n" + kFiller + kUnknown + "b\r" + kFa + "\x81"},
      {"a typed 发 is converted, the shown ones are kept", "发发\r\n??\uFFFDb\r\n发\uFFFD",
       kHair + kFa + "\n" + kFiller + kUnknown + "b\r" + kFa + "\x81"},
      {"half the filler left is a typed '?'", "发a\r\n?\uFFFDb\r\n发\uFFFD",
       kHair + "a\n?" + kUnknown + "b\r" + kFa + "\x81"},
      {"half a shown pair left is a typed CR", "发a\r??\uFFFDb\r\n发\uFFFD",
       kHair + "a\r" + kFiller + kUnknown + "b\r" + kFa + "\x81"},
      {"the text ends at U+0000", std::string("发a\0b", 5), kHair + "a"},
      {"everything deleted", "", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(shown.ToGame(c.memo, cache), c.game) << c.name;
  }
  // With nothing shown every character counts as typed.
  EXPECT_EQ(kNothing.ToGame("发举\r\n", cache), kFa + kJu + "\r\n");
}

TEST_F(ShownMessageTest, RefusesCharactersThatCannotBeStoredNamingThem) {
  const ShownMessage shown = ShownMessage::FromGame(kUnknown + "a", msg::DisplayMode::Table, cache);
  // A shown U+FFFD is kept; a typed one has no GBK code.
  EXPECT_EQ(shown.ToGame("\uFFFDa", cache), kUnknown + "a");
  const msg::MsgError refused = RefusalOf(shown, "\uFFFDa😀乢\uFFFD", cache);
  ASSERT_EQ(refused.kind(), ErrorKind::SaveRefused) << refused.what();
  const auto& chars = refused.details().characters;
  ASSERT_EQ(chars.size(), 3u);
  EXPECT_EQ(chars[0].position, 3u);
  EXPECT_EQ(chars[0].codePoint, 0x1F600u);
  EXPECT_FALSE(chars[0].hasGbkCode);
  EXPECT_EQ(chars[1].text, "乢");  // a GBK character with no game code
  EXPECT_TRUE(chars[1].hasGbkCode);
  EXPECT_EQ(chars[2].position, 5u);
  EXPECT_EQ(refused.details().more, 0u);

  // Ten are named, the rest counted.
  std::string emoji;
  for (int i = 0; i < 12; ++i) emoji += "😀";
  const msg::MsgError many = RefusalOf(kNothing, emoji, cache);
  ASSERT_EQ(many.kind(), ErrorKind::SaveRefused);
  EXPECT_EQ(many.details().characters.size(), 10u);
  EXPECT_EQ(many.details().more, 2u);
}

// Full display: what the table shows as "??" (勝, level 1; 焲, level 2) shows as itself
// where GBK holds it, and so does ═ at A2 A4, which no row holds; typed characters that
// the table cannot store take their exact Big5 code. The table still comes first (a
// typed 发 is 發), and untouched characters keep their bytes in both modes.
TEST_F(ShownMessageTest, FullDisplayShowsAndSavesWhatTheTableCannot) {
  using msg::DisplayMode;
  const std::string kSheng = "\xB3\xD3";  // 勝
  const std::string kBox = "\xA2\xA4";    // ═, shown by the table as GBK's ⅳ
  const std::string kDot = "\xA1\x45";    // ‧, which GBK lacks
  const std::string kUser = "\xFD\xFE";   // a user-area code
  const std::string game = kSheng + kFiller + kBox + kDot + kUser + kHair + kUnknown + "a";
  struct Shown {
    DisplayMode mode;
    const char* memo;
  };
  for (const Shown& c : {Shown{DisplayMode::Table, "????ⅳ????发\uFFFDa"},
                         Shown{DisplayMode::Full, "勝焲═????发\uFFFDa"}}) {
    const ShownMessage shown = ShownMessage::FromGame(game, c.mode, cache);
    EXPECT_EQ(shown.MemoText(), c.memo);
    EXPECT_EQ(shown.ToGame(shown.MemoText(), cache), game);
  }

  const ShownMessage full = ShownMessage::FromGame(game, DisplayMode::Full, cache);
  EXPECT_EQ(full.ToGame("勝勝焲═????发\uFFFDa", cache), kSheng + game);
  // Typed over nothing: the table's answer where it has one, else Big5's exact code.
  EXPECT_EQ(kNothingFull.ToGame("勝焲‧发", cache), kSheng + kFiller + kDot + kFa);
  const msg::MsgError table = RefusalOf(kNothing, "勝‧", cache);
  ASSERT_EQ(table.kind(), ErrorKind::SaveRefused) << table.what();
  ASSERT_EQ(table.details().characters.size(), 2u);
  EXPECT_TRUE(table.details().characters[0].hasGbkCode);
  EXPECT_FALSE(table.details().characters[1].hasGbkCode);
  // Neither source: 乢 is in GBK and not in Big5.
  try {
    kNothingFull.ToGame("勝乢", cache);
    ADD_FAILURE() << "乢 was stored";
  } catch (const msg::MsgError& e) {
    ASSERT_EQ(e.kind(), ErrorKind::SaveRefused);
    ASSERT_EQ(e.details().characters.size(), 1u);
    EXPECT_EQ(e.details().characters[0].text, "乢");
  }
}

TEST_F(ShownMessageTest, LimitsOfTheDisplayCodeAndOfUtf8) {
  const ShownMessage& nothing = kNothing;
  EXPECT_EQ(nothing.ToGame(std::string(65535, 'x'), cache).size(), 65535u);
  // 32,768 characters of two display bytes each: 65,536 bytes, one too many.
  std::string wide;
  for (int i = 0; i < 32768; ++i) wide += "举";
  const msg::MsgError tooLong = RefusalOf(nothing, wide, cache);
  EXPECT_EQ(tooLong.kind(), ErrorKind::DisplayTextTooLong);
  EXPECT_EQ(tooLong.details().have, 65536u);
  // Malformed UTF-8 is refused as the display conversion refuses it, whatever path
  // it takes: an overlong NUL and an encoded surrogate alike.
  for (const std::string& bad : {std::string("a\xC0\x80"), std::string("a\xED\xA0\x80")}) {
    const msg::MsgError e = RefusalOf(nothing, bad, cache);
    EXPECT_EQ(e.kind(), ErrorKind::NotUtf8) << e.what();
    EXPECT_EQ(e.details().position, 2u);
  }
  // Counted from the memo's start, kept characters included.
  const msg::MsgError afterKept =
      RefusalOf(ShownMessage::FromGame(kHair + "b", msg::DisplayMode::Table, cache),
                "发b\xC0\x80"
                "b",
                cache);
  EXPECT_EQ(afterKept.kind(), ErrorKind::NotUtf8) << afterKept.what();
  EXPECT_EQ(afterKept.details().position, 3u);
}

// Every character around the untouched one is replaced: far more edits than a bounded
// search would follow.
TEST_F(ShownMessageTest, UntouchedCharacterAmidALongEditKeepsItsBytes) {
  struct Case {
    const char* name;
    std::string game;
    std::string memo;
    std::string expected;
  };
  const std::string c(1100, 'C'), d(1100, 'D');
  const Case cases[] = {
      {"lossy", std::string(1100, 'A') + kHair + std::string(1100, 'B'), c + "发" + d,
       c + kHair + d},
      {"unreadable", std::string(1100, 'A') + kUnknown + std::string(1100, 'B'), c + "\uFFFD" + d,
       c + kUnknown + d},
  };
  for (const Case& k : cases) {
    const msg::ShownMessage shown =
        msg::ShownMessage::FromGame(k.game, msg::DisplayMode::Table, cache);
    EXPECT_EQ(shown.ToGame(k.memo, cache), k.expected) << k.name;
  }
}

// The quick way, without showing the message, gives what showing it and converting the
// text give, and is taken where the text is the shown one with or without more typed
// after it; where telling needs the message shown, it leaves the text to that way.
TEST_F(ShownMessageTest, QuickToGameGivesWhatShowingGives) {
  struct Case {
    const char* name;
    std::string game;
    std::string text;  // as Text() gives it: the message's own line breaks
    bool quick;
  };
  const std::string longest(msg::kMaxTextLength, 'a');
  std::string hairs;  // ten characters: the text goes eight bytes at a time along them
  for (int k = 0; k < 10; ++k) hairs += kHair;
  const std::string fas = "发发发发发发发发发发";
  const Case cases[] = {
      {"long, added to", hairs + "ab", fas + "ab改", true},
      {"long, a lead byte at the end", hairs + "\x81", fas + "\uFFFDx", true},
      {"long, changed in the middle", hairs, "发发发发取发发发发发",
       false},  // 取 shares 发's first two bytes
      {"long, changed at the end", hairs, "发发发发发发发发发举", false},
      {"long, cut short in the middle", hairs, "发发发发", false},
      {"as shown", kHair + "a\n" + kFiller + kUnknown + "\r\n" + kJu, "发a\n??\uFFFD\r\n举", true},
      {"added to", kHair + "b", "发b改", true},
      {"发 typed after 髮", kHair, "发发", true},
      {"break typed after LF breaks", "a\nb", "a\nb\r\nc\nd", true},
      {"break typed after CR LF", "a\r\nb", "a\r\nb\nc", true},
      {"a lone CR, then more", "a\r", "a\rb", true},
      {"a lead byte at the end", "a\x81", "a\uFFFDx", true},
      {"into an empty message", "", "新", true},
      {"empty", "", "", true},
      {"LF after a closing CR", "a\r", "a\r\nb", false},
      {"changed start", "ab", "xb", false},
      {"cut short", kHair + "b", "发", false},
      {"a zero byte in the message", std::string("a\0b", 3), "a", false},
      {"a character with no game code", "a", "a\U0001F600", false},
      {"too long for the display code", longest, longest + "b", false},
  };
  for (const Case& k : cases) {
    std::string out;
    const auto quick =
        ShownMessage::ToGameWithoutShowing(k.game, k.text, msg::DisplayMode::Table, cache, out);
    EXPECT_EQ(quick.has_value(), k.quick) << k.name;
    if (quick) {
      EXPECT_EQ(*quick, ShownMessage::FromGame(k.game, msg::DisplayMode::Table, cache)
                            .ToGame(msg::ToMemoLineBreaks(k.text), cache))
          << k.name;
    }
  }
  std::string out;
  EXPECT_FALSE(ShownMessage::ToGameWithoutShowing("ab", "ab", msg::DisplayMode::Full, cache, out));
}

// A character converts to the same bytes every time it is typed, however it was typed
// before; 中 and 席, 4096 code points apart, each keep their own bytes, and a character
// with no game code (乢) is refused every time.
TEST_F(ShownMessageTest, TypedCharactersConvertAlikeEveryTime) {
  // Each alone in a thread of its own, where nothing has been typed before.
  const auto alone = [](const std::string& memo) {
    std::string game;
    std::thread([&] {
      msg::ConversionCache fresh;
      game = ShownMessage::FromGame("", msg::DisplayMode::Table, fresh).ToGame(memo, fresh);
    }).join();
    return game;
  };
  const std::string zhong = alone("中"), xi = alone("席"), a = alone("a");
  ASSERT_EQ(zhong.size(), 2u);
  ASSERT_EQ(xi.size(), 2u);
  ASSERT_NE(zhong, xi);
  std::thread([&] {
    const ShownMessage empty = ShownMessage::FromGame("", msg::DisplayMode::Table, cache);
    EXPECT_EQ(empty.ToGame("中席a中a席", cache), zhong + xi + a + zhong + a + xi);
    std::string out;
    EXPECT_EQ(
        ShownMessage::ToGameWithoutShowing("a", "a席中席", msg::DisplayMode::Table, cache, out),
        a + xi + zhong + xi);
    for (int time = 0; time < 2; ++time) {
      const msg::MsgError refused = RefusalOf(empty, "中乢", cache);
      ASSERT_EQ(refused.kind(), ErrorKind::SaveRefused) << time;
      ASSERT_EQ(refused.details().characters.size(), 1u) << time;
      EXPECT_EQ(refused.details().characters[0].text, "乢") << time;
    }
  }).join();
}

TEST_F(ShownMessageTest, TypedLineBreakFollowsTheMessagesBreaks) {
  struct Case {
    const char* name;
    std::string game;
    std::string memo;  // the shown text with a break typed in
    std::string expected;
  };
  const Case cases[] = {
      {"all LF", "a\nb", "a\r\nb\r\nc", "a\nb\nc"},
      {"beside an LF", "a\nb", "a\r\n\r\nb", "a\n\nb"},
      {"CR LF", "a\r\nb", "a\r\nb\r\nc", "a\r\nb\r\nc"},
      {"no break yet", "ab", "a\r\nb", "a\r\nb"},
      {"LF and CR LF", "a\nb\r\nc", "a\r\nb\r\nc\r\nd", "a\nb\r\nc\r\nd"},
      {"lone CR", "a\rb", "a\r\nb\r\nc", "a\rb\r\nc"},
      // 0A as the second byte of a two-byte character is no line break.
      {"LF inside a character", "\x81\nb", "\uFFFDb\r\nc", "\x81\nb\r\nc"},
  };
  for (const Case& k : cases) {
    const msg::ShownMessage shown =
        msg::ShownMessage::FromGame(k.game, msg::DisplayMode::Table, cache);
    EXPECT_EQ(shown.ToGame(k.memo, cache), k.expected) << k.name;
  }
}

}  // namespace

namespace {

// One cache serves both modes in turn: what it keeps for the table display never
// answers for the full one, nor the other way round.
TEST_F(ShownMessageTest, OneCacheServesBothModesInTurn) {
  using msg::DisplayMode;
  const std::string kSheng = "\xB3\xD3";  // 勝: "??" in the table display, 勝 in the full
  // A typed 勝 is refused by the table and stored by the full display.
  const auto saved = [](DisplayMode mode, msg::ConversionCache& with) {
    try {
      return ShownMessage(mode).ToGame("勝发", with);
    } catch (const msg::MsgError&) {
      return std::string("refused");
    }
  };
  for (const DisplayMode first : {DisplayMode::Table, DisplayMode::Full}) {
    msg::ConversionCache shared;
    const DisplayMode second = first == DisplayMode::Table ? DisplayMode::Full : DisplayMode::Table;
    for (const DisplayMode mode : {first, second, first}) {
      msg::ConversionCache fresh;
      EXPECT_EQ(ShownMessage::FromGame(kSheng + kHair, mode, shared).MemoText(),
                ShownMessage::FromGame(kSheng + kHair, mode, fresh).MemoText());
      EXPECT_EQ(saved(mode, shared), saved(mode, fresh)) << (mode == DisplayMode::Full);
    }
  }
  EXPECT_EQ(saved(DisplayMode::Table, cache), "refused");
  EXPECT_EQ(saved(DisplayMode::Full, cache), kSheng + kFa);
}

}  // namespace
