#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "msgcore/edit/ConversionCache.h"
#include "msgcore/text/DisplayMode.h"
#include "msgcore/text/Utf8.h"

// Typed characters into the game's code, for the save and the quick compare. Inside
// the edit wing only.
namespace msg {

// What a typed character becomes in the table display, kept from the last time it was
// typed: the game bytes and the display byte count of a conversion that succeeded (a
// refusal is worked out again, to be named). Found by the code point's low bits.
struct TypedPiece {
  uint32_t codePoint;
  uint8_t state;  // 0: empty, else 1 + the number of game bytes
  uint8_t displayBytes;
  char game[2];
};
inline constexpr size_t kTypedSlots = 4096;

// What ConvertTyped did with the characters at now[j].
struct Typed {
  size_t taken;     // how many characters it took
  bool refused;     // now[j] has no game code; nothing was appended
  bool hasGbkCode;  // for a refusal: whether now[j] has a display code
};

// One typed character `cp` of `memo` converted anew, kept in `cached` where given.
Typed ConvertTypedAnew(std::string_view memo, const CodePoint& cp, DisplayMode mode,
                       TypedPiece* cached, std::string& game, size_t& displayBytes);

// Whether now[j] and now[j + 1] are a CR LF typed into a message whose line breaks are
// all LF (`breaksAreLf`), which stores it as LF; `nextTyped` says whether now[j + 1] is
// typed too.
inline bool IsTypedLfBreak(const std::vector<CodePoint>& now, size_t j, bool nextTyped,
                           bool breaksAreLf) {
  return breaksAreLf && nextTyped && now[j].value == '\r' && now[j + 1].value == '\n';
}

// The conversion of typed characters: now[j], or now[j] and now[j + 1] where they are a
// CR LF typed into a message whose line breaks are all LF (`breaksAreLf`), which stores
// it as LF; `nextTyped` says whether now[j + 1] is typed too. Into the display code,
// then into the game's code through DisplayToGame in `mode` (in DisplayMode::Full, a
// character that the table cannot store but Big5 holds exactly takes its Big5 code).
// Appends the game bytes to `game` and the length in the display code to
// `displayBytes`. `memo` is the text that `now` was decoded from; `typed` is
// ConversionCache::TypedPieces(mode).
inline Typed ConvertTyped(std::string_view memo, const std::vector<CodePoint>& now, size_t j,
                          bool nextTyped, bool breaksAreLf, DisplayMode mode, TypedPiece* typed,
                          std::string& game, size_t& displayBytes) {
  if (IsTypedLfBreak(now, j, nextTyped, breaksAreLf)) {
    game += '\n';
    displayBytes += 1;
    return {2, false, false};
  }
  const CodePoint& cp = now[j];
  TypedPiece* const cached = typed != nullptr ? &typed[cp.value % kTypedSlots] : nullptr;
  if (cached != nullptr && cached->state != 0 && cached->codePoint == cp.value) {
    game.append(cached->game, cached->state - 1u);
    displayBytes += cached->displayBytes;
    return {1, false, false};
  }
  return ConvertTypedAnew(memo, cp, mode, cached, game, displayBytes);
}

}  // namespace msg
