#include "msgcore/edit/ShownMessage.h"

#include <algorithm>
#include <cstring>

#include "msgcore/edit/ShownPiece.h"
#include "msgcore/text/CharacterCode.h"
#include "msgcore/text/CodePage.h"
#include "msgcore/text/MemoLineBreaks.h"
#include "msgcore/text/ReadingConversion.h"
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

// In the reading mode a piece's length "in the display code" is its game bytes' (the
// text has no display code): the limit of 65,535 bytes is the game text's.
//
// Most characters read alone whatever surrounds them: they come from ShownAlone's table
// as table mode's come from its cache. From a character that may start a phrase (or a
// piece the table shows, unless it is ASCII that reads as itself) ToSimplified's walk
// is taken up, move by move, until a move ends where a piece ends: from there every
// character is read afresh, as ToSimplified reads it.
void ShownMessage::ShowReading(std::string_view game, ConversionCache& cache) {
  const ReadingConversion& reading = cache.reading();
  const ReadingConversion::Shown* const alone = reading.ShownAlone();
  if (alone == nullptr) {
    ShowReadingWhole(game, cache);
    return;
  }
  ShownPiece* const tablePieces = cache.ShownPieces(DisplayMode::Table);
  const size_t size = game.size();
  pieces_.resize(size);
  Piece* const firstPiece = pieces_.data();
  Piece* out = firstPiece;
  // A piece takes at most two characters of four bytes each.
  if (scratch_.size() < 8 * size + 8) scratch_.resize(8 * size + 8);
  char* const base = scratch_.data();
  char* w = base;
  uint8_t anyFlags = 0;
  // What the table shows for the piece at game[i], of `length` bytes.
  const auto tablePiece = [&](size_t i, size_t length, uint16_t code) {
    if (tablePieces == nullptr) return WorkOut(game.substr(i, length), DisplayMode::Table);
    ShownPiece& cached = tablePieces[code];
    if (cached.memoLength == 0) cached = WorkOut(game.substr(i, length), DisplayMode::Table);
    return cached;
  };
  std::vector<char32_t>& points = cache.buffers().points;
  struct Pending {
    uint32_t gameBegin;
    uint8_t gameLength;
    uint8_t count;  // its characters in `points`
    uint8_t flags;
  };
  std::vector<Pending> pending;
  // Takes the piece at game[at] into points and pending; moves `at` past it.
  const auto gather = [&](size_t& at) {
    const Character ch = NextCharacter(game, at, TextCode::Game);
    const char32_t c = ch.length == 2 ? ReadingConversion::GameCharacter(ch.code) : 0;
    if (c != 0) {
      points.push_back(c);
      pending.push_back({static_cast<uint32_t>(at), 2, 1, 2});
    } else {
      // What Big5 has no character for, or only a private one, shows as the table
      // shows it: the extension codes' meanings, the filler, U+FFFD, ASCII, a break.
      const ShownPiece piece = tablePiece(at, ch.length, ch.code);
      const char* p = piece.memo;
      const char* const end = p + piece.memoLength;
      uint8_t count = 0;
      for (; p < end; ++count) points.push_back(TakeUtf8(p));
      pending.push_back({static_cast<uint32_t>(at), ch.length, count,
                         static_cast<uint8_t>((piece.flags & ~kDisplayBytesMask) | ch.length)});
    }
    at += ch.length;
  };
  // Whether the table's piece is ASCII that reads as itself, every character of it.
  const auto readsAsShown = [&](const ShownPiece& piece) {
    for (uint8_t k = 0; k < piece.memoLength; ++k) {
      const auto b = static_cast<unsigned char>(piece.memo[k]);
      const ReadingConversion::Shown entry = alone[b];
      if (b >= 0x80 || entry.inWalk != 0 || entry.length != 1 ||
          static_cast<unsigned char>(entry.utf8[0]) != b)
        return false;
    }
    return true;
  };
  for (size_t i = 0; i < size;) {
    const Character ch = NextCharacter(game, i, TextCode::Game);
    const ReadingConversion::Shown entry =
        ch.length == 2 ? alone[ch.code] : ReadingConversion::Shown{};
    if (entry.length != 0 && entry.inWalk == 0) {
      std::memcpy(w, entry.utf8, sizeof entry.utf8);
      *out++ = {static_cast<uint32_t>(i), static_cast<uint32_t>(w - base), 2, entry.length, 2};
      anyFlags |= 2;
      w += entry.length;
      i += 2;
      continue;
    }
    if (entry.length == 0) {
      const ShownPiece piece = tablePiece(i, ch.length, ch.code);
      if (readsAsShown(piece)) {
        std::memcpy(w, piece.memo, kMaxShownBytes);
        const auto flags = static_cast<uint8_t>((piece.flags & ~kDisplayBytesMask) | ch.length);
        *out++ = {static_cast<uint32_t>(i), static_cast<uint32_t>(w - base), ch.length,
                  piece.memoLength, flags};
        anyFlags |= flags;
        w += piece.memoLength;
        i += ch.length;
        continue;
      }
    }
    // The walk, from here until a move ends at the end of a piece.
    points.clear();
    pending.clear();
    size_t at = i;
    gather(at);
    size_t pos = 0, done = 0, donePoints = 0;
    do {
      const size_t reach = reading.MoveReach(points[pos]);
      while (points.size() < pos + reach && at < size) gather(at);
      pos = reading.SimplifyMove(points.data(), points.size(), pos);
      while (done < pending.size() && donePoints + pending[done].count <= pos) {
        donePoints += pending[done++].count;
      }
    } while (donePoints != pos);
    const char32_t* next = points.data();
    for (size_t k = 0; k < done; ++k) {
      const Pending& p = pending[k];
      char* const memo = w;
      for (uint8_t n = 0; n < p.count; ++n) w = PutUtf8(w, *next++);
      *out++ = {p.gameBegin, static_cast<uint32_t>(memo - base), p.gameLength,
                static_cast<uint8_t>(w - memo), p.flags};
      anyFlags |= p.flags;
    }
    i = pending[done - 1].gameBegin + pending[done - 1].gameLength;
  }
  pieces_.resize(static_cast<size_t>(out - firstPiece));
  text_.assign(base, static_cast<size_t>(w - base));
  Finish(anyFlags, size);
}

// The reading mode where ToSimplified is more than one step: every character of the
// text gathered, and converted as one.
void ShownMessage::ShowReadingWhole(std::string_view game, ConversionCache& cache) {
  const ReadingConversion& reading = cache.reading();
  std::vector<char32_t>& points = cache.buffers().points;
  points.clear();
  pieces_.resize(game.size());
  Piece* out = pieces_.data();
  uint8_t anyFlags = 0;
  for (size_t i = 0; i < game.size();) {
    const Character ch = NextCharacter(game, i, TextCode::Game);
    const char32_t c = ch.length == 2 ? ReadingConversion::GameCharacter(ch.code) : 0;
    uint8_t count = 1;
    uint8_t flags = ch.length;
    if (c != 0) {
      points.push_back(c);
    } else {
      const ShownPiece piece = WorkOut(game.substr(i, ch.length), DisplayMode::Table);
      const char* p = piece.memo;
      const char* const end = p + piece.memoLength;
      for (count = 0; p < end; ++count) points.push_back(TakeUtf8(p));
      flags = static_cast<uint8_t>((piece.flags & ~kDisplayBytesMask) | ch.length);
    }
    anyFlags |= flags;
    // memoLength counts the piece's characters until they are written below.
    *out++ = {static_cast<uint32_t>(i), 0, ch.length, count, flags};
    i += ch.length;
  }
  pieces_.resize(static_cast<size_t>(out - pieces_.data()));
  // One for one: each piece keeps its characters' places.
  reading.ToSimplified(points);
  text_.clear();
  text_.reserve(3 * points.size());
  const char32_t* next = points.data();
  for (Piece& piece : pieces_) {
    piece.memoBegin = static_cast<uint32_t>(text_.size());
    for (uint8_t k = 0; k < piece.memoLength; ++k) AppendUtf8(text_, *next++);
    piece.memoLength = static_cast<uint8_t>(text_.size() - piece.memoBegin);
  }
  Finish(anyFlags, game.size());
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
