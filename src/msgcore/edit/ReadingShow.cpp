// Show in the reading mode: the game's Big5 read through the code page and made
// simplified phrase by phrase, one character for one.
//
// A piece's length "in the display code" is its game bytes' (the text has no display
// code): the limit of 65,535 bytes is the game text's.
//
// Most characters read alone whatever surrounds them: they come from ShownAlone's table
// as the table mode's come from its cache. From a character that may start a phrase
// (or a piece the table shows, unless it is ASCII that reads as itself) ToSimplified's
// walk is taken up, move by move, until a move ends where a piece ends: from there every
// character is read afresh, as ToSimplified reads it.
#include <cstring>
#include <vector>

#include "msgcore/edit/ShownMessage.h"
#include "msgcore/edit/ShownPiece.h"
#include "msgcore/text/CharacterCode.h"
#include "msgcore/text/ReadingConversion.h"
#include "msgcore/text/Utf8.h"

namespace msg {
namespace {

// The most bytes a game byte shows as: a piece takes at most two characters of four
// bytes each, and is at least one byte.
constexpr size_t kMostShownPerByte = 8;

// What the table shows for the piece game[i, i + length) of code `code`, from the
// table mode's cache where there is one.
ShownPiece TablePiece(std::string_view game, size_t i, size_t length, uint16_t code,
                      ShownPiece* tablePieces) {
  if (tablePieces == nullptr) return WorkOut(game.substr(i, length), DisplayMode::Table);
  ShownPiece& cached = tablePieces[code];
  if (cached.memoLength == 0) cached = WorkOut(game.substr(i, length), DisplayMode::Table);
  return cached;
}

// One piece the phrase walk showed.
struct WalkedPiece {
  uint32_t gameBegin;
  uint8_t gameLength;
  uint8_t count;  // its characters in the walk's points
  uint8_t flags;
  uint8_t memoLength;
};

// The phrase walk from the piece at game[i]: its text written at `w` (moved past it),
// its pieces in `walked`; returns where the next piece starts, where the walk's state
// is only its place.
size_t WalkPhrases(std::string_view game, size_t i, const ReadingConversion& reading,
                   ShownPiece* tablePieces, std::vector<char32_t>& points,
                   std::vector<WalkedPiece>& walked, char*& w) {
  points.clear();
  walked.clear();
  const size_t size = game.size();
  size_t at = i;
  // Takes the piece at game[at] into points and walked; moves `at` past it.
  const auto gather = [&] {
    const Character ch = NextCharacter(game, at, TextCode::Game);
    const char32_t c = ch.length == 2 ? ReadingConversion::GameCharacter(ch.code) : 0;
    if (c != 0) {
      points.push_back(c);
      walked.push_back({static_cast<uint32_t>(at), 2, 1, 2, 0});
    } else {
      // What Big5 has no character for, or only a private one, shows as the table
      // shows it: the extension codes' meanings, the filler, U+FFFD, ASCII, a break.
      const ShownPiece piece = TablePiece(game, at, ch.length, ch.code, tablePieces);
      const char* p = piece.memo;
      const char* const end = p + piece.memoLength;
      uint8_t count = 0;
      for (; p < end; ++count) points.push_back(TakeUtf8(p));
      walked.push_back({static_cast<uint32_t>(at), ch.length, count,
                        static_cast<uint8_t>((piece.flags & ~kDisplayBytesMask) | ch.length), 0});
    }
    at += ch.length;
  };
  gather();
  size_t pos = 0, done = 0, donePoints = 0;
  do {
    const size_t reach = reading.MoveReach(points[pos]);
    while (points.size() < pos + reach && at < size) gather();
    pos = reading.SimplifyMove(points.data(), points.size(), pos);
    while (done < walked.size() && donePoints + walked[done].count <= pos) {
      donePoints += walked[done++].count;
    }
  } while (donePoints != pos);
  walked.resize(done);
  const char32_t* next = points.data();
  for (WalkedPiece& p : walked) {
    char* const memo = w;
    for (uint8_t n = 0; n < p.count; ++n) w = PutUtf8(w, *next++);
    p.memoLength = static_cast<uint8_t>(w - memo);
  }
  return walked.back().gameBegin + walked.back().gameLength;
}

// The walk through `game`, its text written from `w` on (kMostShownPerByte bytes for
// each game byte); hands emit(gameBegin, gameLength, memo, memoLength, flags) each piece
// in turn. Returns the text's end.
template <typename Emit>
[[gnu::always_inline]] inline char* WalkReading(std::string_view game, ConversionCache& cache,
                                                const ReadingConversion& reading,
                                                const ReadingConversion::Shown* alone, char* w,
                                                Emit&& emit) {
  ShownPiece* const tablePieces = cache.ShownPieces(DisplayMode::Table);
  std::vector<char32_t>& points = cache.buffers().points;
  std::vector<WalkedPiece> walked;
  // Whether the table's piece is ASCII that reads as itself, every character of it.
  const auto readsAsShown = [&](const ShownPiece& piece) {
    for (uint8_t k = 0; k < piece.memoLength; ++k) {
      const auto b = static_cast<unsigned char>(piece.memo[k]);
      const ReadingConversion::Shown entry = alone[b];
      if (b >= 0x80 || entry.info != 1 || static_cast<unsigned char>(entry.utf8[0]) != b)
        return false;
    }
    return true;
  };
  // The first character of the piece at game[at], as the walk would read it; 0 where
  // that takes the table.
  const auto firstOf = [&](size_t at) -> char32_t {
    const auto b = static_cast<unsigned char>(game[at]);
    if (b < 0x80) return b;
    if (at + 1 >= game.size()) return 0;
    return ReadingConversion::GameCharacter(
        CharacterCode(b, static_cast<unsigned char>(game[at + 1])));
  };
  const size_t size = game.size();
  for (size_t i = 0; i < size;) {
    const auto lead = static_cast<unsigned char>(game[i]);
    // The common case first: a pair (every byte from 0x80 leads one in the game's code)
    // that reads alone wherever it stands.
    if (lead >= 0x80 && i + 1 < size) {
      const ReadingConversion::Shown& entry =
          alone[CharacterCode(lead, static_cast<unsigned char>(game[i + 1]))];
      const uint8_t info = entry.info;
      if (info - 1u < 3u) {
        std::memcpy(w, &entry, sizeof entry);
        emit(i, 2, w, info, uint8_t{2});
        w += info;
        i += 2;
        continue;
      }
    }
    const Character ch = NextCharacter(game, i, TextCode::Game);
    const ReadingConversion::Shown entry =
        ch.length == 2 ? alone[ch.code] : ReadingConversion::Shown{};
    const size_t length = entry.length();
    if (length != 0 && length <= 3) {
      // A character that may start a phrase reads alone where no phrase starts with it
      // and the character after it (or nothing follows).
      bool aloneHere = !entry.inWalk() || i + 2 >= size;
      if (!aloneHere) {
        const char32_t second = firstOf(i + 2);
        aloneHere = second != 0 &&
                    !reading.MayStartPhrase(ReadingConversion::GameCharacter(ch.code), second);
      }
      if (aloneHere) {
        std::memcpy(w, &entry, sizeof entry);
        emit(i, 2, w, static_cast<uint8_t>(length), uint8_t{2});
        w += length;
        i += 2;
        continue;
      }
    }
    if (length == 0) {
      const ShownPiece piece = TablePiece(game, i, ch.length, ch.code, tablePieces);
      if (readsAsShown(piece)) {
        std::memcpy(w, piece.memo, kMaxShownBytes);
        emit(i, ch.length, w, piece.memoLength,
             static_cast<uint8_t>((piece.flags & ~kDisplayBytesMask) | ch.length));
        w += piece.memoLength;
        i += ch.length;
        continue;
      }
    }
    char* memo = w;
    i = WalkPhrases(game, i, reading, tablePieces, points, walked, w);
    for (const WalkedPiece& p : walked) {
      emit(p.gameBegin, p.gameLength, memo, p.memoLength, p.flags);
      memo += p.memoLength;
    }
  }
  return w;
}

}  // namespace

void ShownMessage::ShowReading(std::string_view game, ConversionCache& cache) {
  const ReadingConversion& reading = cache.reading();
  const ReadingConversion::Shown* const alone = reading.ShownAlone();
  if (alone == nullptr) {
    ShowReadingWhole(game, cache);
    return;
  }
  pieces_.resize(game.size());
  Piece* out = pieces_.data();
  if (scratch_.size() < kMostShownPerByte * game.size() + 8) {
    scratch_.resize(kMostShownPerByte * game.size() + 8);
  }
  char* const base = scratch_.data();
  uint8_t anyFlags = 0;
  char* const end = WalkReading(
      game, cache, reading, alone, base,
      [&](size_t i, uint8_t gameLength, const char* memo, uint8_t memoLength, uint8_t flags) {
        *out++ = {static_cast<uint32_t>(i), static_cast<uint32_t>(memo - base), gameLength,
                  memoLength, flags};
        anyFlags |= flags;
      });
  pieces_.resize(static_cast<size_t>(out - pieces_.data()));
  text_.assign(base, static_cast<size_t>(end - base));
  Finish(anyFlags, game.size());
}

size_t ShownMessage::ReadingTextRoom(size_t gameBytes) { return kMostShownPerByte * gameBytes + 8; }

size_t ShownMessage::ReadingText(std::string_view game, ConversionCache& cache, char* out) {
  game = game.substr(0, game.find('\0'));
  const ReadingConversion& reading = cache.reading();
  const ReadingConversion::Shown* const alone = reading.ShownAlone();
  if (alone == nullptr) {
    const ShownMessage shown = FromGame(game, DisplayMode::Reading, cache);
    std::memcpy(out, shown.Text().data(), shown.Text().size());
    return shown.Text().size();
  }
  char* const end = WalkReading(game, cache, reading, alone, out,
                                [](size_t, uint8_t, const char*, uint8_t, uint8_t) {});
  return static_cast<size_t>(end - out);
}

// Where ToSimplified is more than one step: every character of the text gathered, and
// converted as one.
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

}  // namespace msg
