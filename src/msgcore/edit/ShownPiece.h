#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "msgcore/text/CharacterCode.h"
#include "msgcore/text/DisplayMode.h"

// What one game character shows in the memo, and the one walk through a game text
// that Show and the quick compare share. Inside the edit wing only.
namespace msg {

// The most bytes the memo takes for one game character: U+FFFD for a lone byte, or
// two characters of at most three bytes for two bytes.
inline constexpr size_t kMaxShownBytes = 6;

// How one game character shows: its memo bytes (U+FFFD when unreadable) and what
// Show counts for it.
struct ShownPiece {
  char memo[kMaxShownBytes];
  uint8_t memoLength;  // 0 only in a cache entry not yet worked out
  uint8_t flags;       // the display byte count and the bits below
};
static_assert(sizeof(ShownPiece) == 8, "the quick compare reads an entry in one load");
inline constexpr uint8_t kDisplayBytesMask = 0x07;
inline constexpr uint8_t kUnreadable = 0x08;  // shows as U+FFFD
inline constexpr uint8_t kFiller = 0x10;      // shows as the filler's two question marks
inline constexpr uint8_t kBreak = 0x20;       // shows as a lone CR or LF
inline constexpr uint8_t kGameCr = 0x40;      // is the game byte CR by itself
inline constexpr uint8_t kGameLf = 0x80;      // is the game byte LF by itself

// How the game character `gameChar` (one character, as NextCharacter splits a game
// text) shows in `mode`, converted exactly as GameToDisplay converts it. A character
// whose display bytes are no GBK character, or are a control character out of a
// two-byte code, shows as U+FFFD.
ShownPiece WorkOut(std::string_view gameChar, DisplayMode mode);

// Whether every line break of a message whose pieces' flags, or-ed, are `anyFlags` is
// a lone LF: typed breaks then take that form.
inline bool BreaksAreLf(uint8_t anyFlags) {
  return (anyFlags & kGameLf) != 0 && (anyFlags & kGameCr) == 0;
}

// The walk through the characters of `game` from game[from] on, each split by the game
// code's rule and read from `pieces` (ConversionCache::ShownPieces), where a character
// not yet shown is worked out on the way. Hands step(piece, i, length) each
// character's piece, its place and its length, until step returns false; returns
// whether it went to the end.
template <typename Step>
[[gnu::always_inline]] inline bool WalkShown(std::string_view game, ShownPiece* pieces,
                                             DisplayMode mode, Step&& step, size_t from = 0) {
  const size_t size = game.size();
  for (size_t i = from; i < size;) {
    const Character ch = NextCharacter(game, i, TextCode::Game);
    ShownPiece& cached = pieces[ch.code];
    if (cached.memoLength == 0) cached = WorkOut(game.substr(i, ch.length), mode);
    if (!step(static_cast<const ShownPiece&>(cached), i, size_t{ch.length})) return false;
    i += ch.length;
  }
  return true;
}

}  // namespace msg
