#include "msgcore/edit/ShownMessage.h"

#include <algorithm>
#include <cstring>

#include "msgcore/edit/ShownPiece.h"
#include "msgcore/text/CharacterCode.h"
#include "msgcore/text/CodePage.h"
#include "msgcore/text/MemoLineBreaks.h"
#include "msgcore/text/Utf8.h"

namespace msg {

ShownMessage ShownMessage::FromGame(std::string_view game, DisplayMode mode,
                                    ConversionCache& cache) {
  ShownMessage shown(mode);
  shown.Show(game, cache);
  return shown;
}

void ShownMessage::Show(std::string_view game, ConversionCache& cache) {
  game = game.substr(0, game.find('\0'));
  game_.assign(game);
  if (mode_ == DisplayMode::Reading) {
    ShowReading(game, cache);
    return;
  }
  // Room for every character; what is not used is cut off below, and never cleared.
  pieces_.resize(game.size());
  Piece* const firstPiece = pieces_.data();
  Piece* out = firstPiece;
  // Written in a buffer that only ever grows, so that no message pays for clearing
  // room it may not use.
  if (scratch_.size() < kMaxShownBytes * game.size()) scratch_.resize(kMaxShownBytes * game.size());
  char* const base = scratch_.data();
  char* w = base;
  // Counted in locals: kept in members, each would be stored back for every character.
  size_t displayBytes = 0;
  uint8_t anyFlags = 0;
  const auto take = [&](const ShownPiece& piece, size_t i, size_t len) {
    // Room for all six: each character has kMaxShownBytes in the buffer.
    std::memcpy(w, piece.memo, kMaxShownBytes);
    const uint8_t flags = piece.flags;
    anyFlags |= flags;
    *out++ = {static_cast<uint32_t>(i), static_cast<uint32_t>(w - base), static_cast<uint8_t>(len),
              piece.memoLength, flags};
    displayBytes += flags & kDisplayBytesMask;
    w += piece.memoLength;
    return true;
  };
  if (ShownPiece* const pieces = cache.ShownPieces(mode_)) {
    WalkShown(game, pieces, mode_, take);
  } else {
    for (size_t i = 0; i < game.size();) {
      const size_t len = NextCharacter(game, i, TextCode::Game).length;
      take(WorkOut(game.substr(i, len), mode_), i, len);
      i += len;
    }
  }
  pieces_.resize(static_cast<size_t>(out - firstPiece));
  text_.assign(base, static_cast<size_t>(w - base));
  Finish(anyFlags, displayBytes);
}

// Show's last steps, once pieces_ and text_ hold every character.
void ShownMessage::Finish(uint8_t anyFlags, size_t displayBytes) {
  // Rare: counted only in a message that has them.
  const auto count = [&](uint8_t flag) {
    if ((anyFlags & flag) == 0) return size_t{0};
    return static_cast<size_t>(std::count_if(
        pieces_.begin(), pieces_.end(), [&](const Piece& p) { return (p.flags & flag) != 0; }));
  };
  unreadable_ = count(kUnreadable);
  fillers_ = count(kFiller);
  displayBytes_ = displayBytes;
  breaksAreLf_ = BreaksAreLf(anyFlags);
  memo_.clear();
  memoIsText_ = (anyFlags & kBreak) == 0;
  if (!memoIsText_) MakeMemo();  // else no CR or LF at all: the memo is the text
}

// The memo's line breaks, character by character: a piece that shows as one byte is
// that character, any other is no line break. Pieces then point into memo_.
void ShownMessage::MakeMemo() {
  memo_.reserve(text_.size() + 16);
  size_t done = 0;  // pieces copied to memo_ so far
  // The pieces not yet copied lie side by side in text_: they move as one run.
  const auto copyUpTo = [&](size_t k) {
    if (done >= k) return;
    const uint32_t from = pieces_[done].memoBegin;
    const uint32_t to = pieces_[k - 1].memoBegin + pieces_[k - 1].memoLength;
    const auto at = static_cast<uint32_t>(memo_.size());
    memo_.append(text_, from, to - from);
    for (; done < k; ++done) pieces_[done].memoBegin = pieces_[done].memoBegin - from + at;
  };
  ForEachLoneLineBreak(
      pieces_.size(),
      [&](size_t k) { return pieces_[k].memoLength == 1 ? text_[pieces_[k].memoBegin] : '\0'; },
      [&](size_t k) {
        copyUpTo(k);
        pieces_[k].memoBegin = static_cast<uint32_t>(memo_.size());
        pieces_[k].memoLength = 2;
        memo_ += "\r\n";
        ++done;
      });
  copyUpTo(pieces_.size());
}

}  // namespace msg
