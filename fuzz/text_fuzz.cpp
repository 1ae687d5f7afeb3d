// Text path fuzz target: game text to shown text to saved text. Untouched text comes
// back byte for byte; text typed after it leaves its bytes in place; and
// whatever the memo holds, valid UTF-8 or not, Save gives a game text or refuses with
// MsgError; the quick way to a game text that skips showing agrees with it. The same round
// trip in the reading mode, where the build has it. The input: two bytes of
// game-text length L (little-endian), L bytes of game text, and the rest as text the user typed.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "msgcore/edit/ShownMessage.h"
#include "msgcore/error/MsgError.h"
#include "msgcore/text/Jislib.h"
#include "msgcore/text/MemoLineBreaks.h"
#include "msgcore/text/ReadingConversion.h"

namespace {

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "text_fuzz: %s\n", what);
  std::abort();
}

// Kept from input to input, as an editor keeps it from message to message.
msg::ConversionCache cache;

// The reading mode's, where the build has it.
std::unique_ptr<msg::ReadingConversion> reading;
std::unique_ptr<msg::ConversionCache> readingCache;

std::optional<std::string> Save(const msg::ShownMessage& shown, const std::string& memo,
                                msg::ConversionCache& with = cache) {
  try {
    return shown.ToGame(memo, with);
  } catch (const msg::MsgError&) {
    return std::nullopt;
  }
}

// Show then Save in the reading mode: untouched text is kept byte for byte, and so is
// the message before text typed after it.
void ReadingRoundTrip(std::string_view game, const std::string& typed) {
  const msg::ShownMessage shown =
      msg::ShownMessage::FromGame(game, msg::DisplayMode::Reading, *readingCache);
  if (msg::ToMemoLineBreaks(shown.Text()) != shown.MemoText()) {
    Fail("reading: the text with its own line breaks does not show as the memo");
  }
  const std::optional<std::string> untouched = Save(shown, shown.MemoText(), *readingCache);
  if (!untouched) Fail("reading: untouched text refused");
  if (*untouched != shown.GameText()) Fail("reading: untouched text changed");
  if (const auto after = Save(shown, shown.MemoText() + typed, *readingCache)) {
    if (after->compare(0, untouched->size(), *untouched) != 0) {
      Fail("reading: text typed after the message changed it");
    }
  }
  Save(shown, typed + shown.MemoText(), *readingCache);
  Save(shown, typed, *readingCache);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  static const msg::TJisTable tables;
  if (msg::ReadingConversion::Available()) {
    reading = std::make_unique<msg::ReadingConversion>();
    readingCache = std::make_unique<msg::ConversionCache>(*reading);
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const size_t gameSize = std::min<size_t>(static_cast<size_t>(data[0] | data[1] << 8), size - 2);
  const std::string_view game(reinterpret_cast<const char*>(data + 2), gameSize);
  const std::string typed(reinterpret_cast<const char*>(data + 2 + gameSize), size - 2 - gameSize);

  const msg::ShownMessage shown = msg::ShownMessage::FromGame(game, msg::DisplayMode::Table, cache);
  if (shown.GameText() != game.substr(0, game.find('\0'))) Fail("the game text is not kept");
  if (msg::ToMemoLineBreaks(shown.Text()) != shown.MemoText()) {
    Fail("the text with its own line breaks does not show as the memo");
  }
  const std::optional<std::string> untouched = Save(shown, shown.MemoText());
  if (!untouched) Fail("untouched text refused");
  if (*untouched != shown.GameText()) Fail("untouched text changed");

  if (const auto after = Save(shown, shown.MemoText() + typed)) {
    if (after->compare(0, untouched->size(), *untouched) != 0) {
      Fail("text typed after the message changed it");
    }
  }
  // The quick way, without showing, gives what showing gives; and for the message's own
  // text it is always taken unless a zero byte cuts the message.
  const auto quickAgrees = [&](const std::string& text) {
    std::string out;
    const auto quick =
        msg::ShownMessage::ToGameWithoutShowing(game, text, msg::DisplayMode::Table, cache, out);
    if (!quick) return false;
    const std::optional<std::string> shownWay = Save(shown, msg::ToMemoLineBreaks(text));
    if (!shownWay || *shownWay != *quick) Fail("the quick way gives another game text");
    return true;
  };
  if (!quickAgrees(shown.Text()) && game.find('\0') == std::string_view::npos) {
    Fail("the message's own text is not taken the quick way");
  }
  quickAgrees(shown.Text() + typed);
  quickAgrees(typed);

  // Typed before it, an equal character typed may take the untouched one's bytes (a
  // diff cannot tell the two apart), so only a clean result is asked for.
  Save(shown, typed + shown.MemoText());
  Save(shown, typed);
  if (readingCache) ReadingRoundTrip(game, typed);
  return 0;
}
