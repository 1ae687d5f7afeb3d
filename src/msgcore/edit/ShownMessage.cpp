#include "msgcore/edit/ShownMessage.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <optional>

#include "msgcore/edit/TextDiff.h"
#include "msgcore/error/MsgError.h"
#include "msgcore/format/MsgBlock.h"
#include "msgcore/text/ByteScan.h"
#include "msgcore/text/CharacterCode.h"
#include "msgcore/text/DisplayText.h"
#include "msgcore/text/FullDisplay.h"
#include "msgcore/text/Jislib.h"
#include "msgcore/text/MemoLineBreaks.h"
#include "msgcore/text/Utf8.h"

namespace msg {
namespace {

constexpr char kReplacement[] = "\xEF\xBF\xBD";  // U+FFFD

// One changed character in the display code, or nothing when GBK has no code for it.
std::optional<std::string> Utf8ToGbkChar(std::string_view utf8) {
  try {
    return Utf8ToGbk(utf8);
  } catch (const MsgError&) {
    return std::nullopt;
  }
}

// The display bytes of one game character, as GameToDisplay writes them in `mode`.
std::string DisplayBytesOf(std::string_view gameChar, DisplayMode mode) {
  if (gameChar.size() < 2) return std::string(gameChar);
  const uint16_t code = CharacterCode(static_cast<unsigned char>(gameChar[0]),
                                      static_cast<unsigned char>(gameChar[1]));
  uint16_t found = LookupDisplayCode(code);
  if (mode == DisplayMode::Full && (found == 0 || found == FillerCode)) {
    if (const uint16_t full = FullDisplayCode(code)) found = full;
  }
  if (found == 0) return std::string(gameChar);
  std::string out;
  AppendCharacter(out, found);
  return out;
}

// What the memo shows for one character's display bytes: the text they encode (the
// filler shows as its two question marks), or nothing when they are no GBK text. A
// control character out of a two-byte code would read as a line break or worse.
std::optional<std::string> ShowDisplayBytes(std::string_view display) {
  if (display.size() == 1 && IsAsciiByte(static_cast<unsigned char>(display[0]))) {
    return std::string(display);
  }
  size_t replaced = 0;
  std::string utf8 = GbkToUtf8(display, &replaced);
  if (replaced != 0 || utf8.empty()) return std::nullopt;
  std::vector<CodePoint> points;
  DecodeUtf8(utf8, points);
  for (const CodePoint& cp : points) {
    if (cp.value < 0x20 || (cp.value >= 0x7F && cp.value < 0xA0)) return std::nullopt;
  }
  return utf8;
}

// The most bytes the memo takes for one game character: U+FFFD for a lone byte, or
// two characters of at most three bytes for two bytes.
constexpr size_t kMaxShownBytes = 6;

// What the memo shows for one game character, written at `out` (room for
// kMaxShownBytes); returns the end, or nullptr when it shows as U+FFFD. The common
// codes are read from tables; the rest (a lone lead byte, a one-byte display code of
// 0x80 or more, codes GBK's two-byte table leaves open) are converted alone.
char* PutShown(char* out, std::string_view gameChar, DisplayMode mode, size_t& displayBytes) {
  const auto g0 = static_cast<unsigned char>(gameChar[0]);
  if (gameChar.size() == 1 && IsAsciiByte(g0)) {
    displayBytes = 1;
    *out++ = gameChar[0];
    return out;
  }
  if (gameChar.size() == 2) {
    const uint16_t code = CharacterCode(g0, static_cast<unsigned char>(gameChar[1]));
    const uint16_t found = LookupDisplayCode(code);
    // Full display answers for what the table leaves open, on the slow path below.
    const bool fullAnswers = mode == DisplayMode::Full && (found == 0 || found == FillerCode) &&
                             FullDisplayCode(code) != 0;
    const uint16_t display = found != 0 ? found : code;
    const auto d0 = static_cast<unsigned char>(display & 0xFF);
    const auto d1 = static_cast<unsigned char>(display >> 8);
    displayBytes = d1 != 0 ? 2 : 1;
    if (fullAnswers) {
      // the slow path below
    } else if (d1 == 0 && IsAsciiByte(d0)) {
      *out++ = static_cast<char>(d0);
      return out;
    } else if (d1 != 0 && !IsAsciiByte(d0)) {
      const char32_t c = ShownCharacterOfPair(display);
      if (c == kShownNothing) return nullptr;
      if (c != kShownUnknown) return PutUtf8(out, c);
    } else if (d1 != 0 && IsAsciiByte(d1)) {  // two characters of one byte each
      const auto control = [](unsigned char b) { return b < 0x20 || b == 0x7F; };
      if (control(d0) || control(d1)) return nullptr;
      *out++ = static_cast<char>(d0);
      *out++ = static_cast<char>(d1);
      return out;
    }
  }
  const std::string display = DisplayBytesOf(gameChar, mode);
  displayBytes = display.size();
  std::optional<std::string> memo = ShowDisplayBytes(display);
  if (!memo || memo->size() > kMaxShownBytes) return nullptr;
  return std::copy(memo->begin(), memo->end(), out);
}

// How one game character shows: its memo bytes (U+FFFD when unreadable) and what
// Show counts for it.
struct ShownPiece {
  char memo[kMaxShownBytes];
  uint8_t memoLength;  // 0 only in a cache entry not yet worked out
  uint8_t flags;       // the display byte count and the bits below
};
static_assert(sizeof(ShownPiece) == 8, "ToGameWithoutShowing reads an entry in one load");
constexpr uint8_t kDisplayBytesMask = 0x07;
constexpr uint8_t kUnreadable = 0x08;  // shows as U+FFFD
constexpr uint8_t kFiller = 0x10;      // shows as the filler's two question marks
constexpr uint8_t kBreak = 0x20;       // shows as a lone CR or LF
constexpr uint8_t kGameCr = 0x40;      // is the game byte CR by itself
constexpr uint8_t kGameLf = 0x80;      // is the game byte LF by itself

ShownPiece WorkOut(std::string_view gameChar, DisplayMode mode) {
  ShownPiece piece{};
  size_t displayBytes = 0;
  char* end = PutShown(piece.memo, gameChar, mode, displayBytes);
  uint8_t flags = static_cast<uint8_t>(displayBytes);
  if (end == nullptr) {
    end = std::copy_n(kReplacement, 3, piece.memo);
    flags |= kUnreadable;
  } else if (gameChar.size() == 2 && displayBytes == 2 && end - piece.memo == 2 &&
             piece.memo[0] == '?' && piece.memo[1] == '?') {
    flags |= kFiller;
  }
  piece.memoLength = static_cast<uint8_t>(end - piece.memo);
  if (piece.memoLength == 1 && (piece.memo[0] == '\r' || piece.memo[0] == '\n')) flags |= kBreak;
  if (gameChar == "\r") flags |= kGameCr;
  if (gameChar == "\n") flags |= kGameLf;
  piece.flags = flags;
  return piece;
}

// The characters of the table display, each worked out the first time it is shown: a
// text repeats a few thousand characters over and over. A two-byte character is found
// by its character code, a one-byte one (a lead byte that ends the text among them)
// by its byte: no two-byte code has a zero second byte, since a text ends at its first
// zero. One cache per thread, so that threads showing messages never share one.
ShownPiece* TablePairs() {
  struct Free {
    void operator()(ShownPiece* p) const { std::free(p); }
  };
  // calloc: pages of it that no character reaches are never touched.
  thread_local const std::unique_ptr<ShownPiece[], Free> pairs(
      static_cast<ShownPiece*>(std::calloc(size_t{1} << 16, sizeof(ShownPiece))));
  if (!pairs) throw std::bad_alloc();
  return pairs.get();
}

// The cache of what characters show, where it holds for `mode`: what a character shows
// stays the same once the tables are loaded, and only then.
ShownPiece* CacheFor(DisplayMode mode) {
  return mode == DisplayMode::Table && TablesLoaded ? TablePairs() : nullptr;
}

// Show's walk through the characters of `game` from game[from] on, with the cache: a
// byte of 80 or more leads a two-byte character unless it ends the text. Hands
// step(piece, i, len) each character's piece, its place and its length, until step
// returns false; returns whether it went to the end.
template <typename Step>
[[gnu::always_inline]] inline bool WalkCached(std::string_view game, ShownPiece* cache,
                                              DisplayMode mode, Step&& step, size_t from = 0) {
  const size_t size = game.size();
  for (size_t i = from; i < size;) {
    const Character ch = NextCharacter(game, i, TextCode::Game);
    ShownPiece& cached = cache[ch.code];
    if (cached.memoLength == 0) cached = WorkOut(game.substr(i, ch.length), mode);
    if (!step(static_cast<const ShownPiece&>(cached), i, size_t{ch.length})) return false;
    i += ch.length;
  }
  return true;
}

// Whether every line break of a message whose pieces' flags, or-ed, are `anyFlags` is
// a lone LF: typed breaks then take that form.
bool BreaksAreLf(uint8_t anyFlags) {
  return (anyFlags & kGameLf) != 0 && (anyFlags & kGameCr) == 0;
}

// What a typed character becomes in the table display, kept from the last time a
// character was typed: the game bytes and the display byte count of a conversion that
// succeeded (a refusal is worked out again, to be named). Like the pieces, it holds
// once the tables are loaded; one per thread. Small and found by the code point's low
// bits: a translation types a few thousand characters over and over.
struct TypedPiece {
  uint32_t codePoint;
  uint8_t state;  // 0: empty, else 1 + the number of game bytes
  uint8_t displayBytes;
  char game[2];
};

TypedPiece* TypedCacheFor(DisplayMode mode, uint32_t codePoint) {
  if (mode != DisplayMode::Table || !TablesLoaded) return nullptr;
  constexpr size_t kSlots = 4096;
  thread_local std::unique_ptr<TypedPiece[]> pieces;
  if (!pieces) pieces = std::make_unique<TypedPiece[]>(kSlots);
  return &pieces[codePoint % kSlots];
}

// ToGame's conversion of typed characters: now[j], or now[j] and now[j + 1] where they
// are a CR LF typed into a message whose line breaks are all LF (`breaksAreLf`), which
// stores it as LF; `nextTyped` says whether now[j + 1] is typed too. Appends the game
// bytes to `game` and the length in the display code to `displayBytes`, and hands a
// character that has no game code to refuse(code point, j, whether it has a GBK code).
// Returns how many characters it took.
template <typename Refuse>
size_t ConvertTyped(std::string_view memo, const std::vector<CodePoint>& now, size_t j,
                    bool nextTyped, bool breaksAreLf, DisplayMode mode, std::string& game,
                    size_t& displayBytes, Refuse&& refuse) {
  if (breaksAreLf && nextTyped && now[j].value == '\r' && now[j + 1].value == '\n') {
    game += '\n';
    displayBytes += 1;
    return 2;
  }
  // A changed character: into the display code, then into the game's code.
  const CodePoint& cp = now[j];
  TypedPiece* const cached = TypedCacheFor(mode, cp.value);
  if (cached != nullptr && cached->state != 0 && cached->codePoint == cp.value) {
    game.append(cached->game, cached->state - 1u);
    displayBytes += cached->displayBytes;
    return 1;
  }
  const size_t gameBefore = game.size();
  const auto keep = [&](size_t display) {
    const size_t added = game.size() - gameBefore;
    if (cached == nullptr || added > sizeof cached->game) return;
    std::memcpy(cached->game, game.data() + gameBefore, added);
    cached->codePoint = cp.value;
    cached->displayBytes = static_cast<uint8_t>(display);
    cached->state = static_cast<uint8_t>(added + 1);
  };
  const std::string_view utf8 = memo.substr(cp.begin, cp.end - cp.begin);
  std::optional<std::string> display = Utf8ToGbkChar(utf8);
  // Where the table cannot store the character, full display takes Big5's own code.
  const auto fullCode = [&] {
    return mode == DisplayMode::Full ? FullGameCode(cp.value) : uint16_t{0};
  };
  if (!display) {
    if (const uint16_t full = fullCode()) {
      AppendCharacter(game, full);
      displayBytes += 2;  // the length a display code would take; GBK has none
    } else {
      refuse(cp, j, false);
    }
  } else {
    displayBytes += display->size();
    const auto lead = static_cast<unsigned char>((*display)[0]);
    if (IsAsciiByte(lead)) {
      game += *display;
      keep(display->size());
    } else {
      // A one-byte display code of 0x80 or more (€ is 80) is looked up as that byte;
      // written alone into a game text it would take the next byte as its second.
      const uint16_t code = display->size() < 2
                                ? lead
                                : CharacterCode(lead, static_cast<unsigned char>((*display)[1]));
      uint16_t found = LookupGameCode(code);
      if (found == 0 || found == FillerCode) found = fullCode();
      if (found == 0) {
        refuse(cp, j, true);
      } else {
        AppendCharacter(game, found);
        keep(display->size());
      }
    }
  }
  return 1;
}

}  // namespace

ShownMessage ShownMessage::FromGame(std::string_view game, DisplayMode mode) {
  ShownMessage shown;
  shown.Show(game, mode);
  return shown;
}

void ShownMessage::Show(std::string_view game, DisplayMode mode) {
  game = game.substr(0, game.find('\0'));
  game_.assign(game);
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
  };
  const size_t size = game.size();
  if (ShownPiece* const cache = CacheFor(mode)) {
    WalkCached(game, cache, mode, [&](const ShownPiece& piece, size_t i, size_t len) {
      take(piece, i, len);
      return true;
    });
  } else {
    for (size_t i = 0; i < size;) {
      const size_t len = NextCharacter(game, i, TextCode::Game).length;
      take(WorkOut(game.substr(i, len), mode), i, len);
      i += len;
    }
  }
  pieces_.resize(static_cast<size_t>(out - firstPiece));
  // Rare: counted only in a message that has them.
  const auto count = [&](uint8_t flag) {
    if ((anyFlags & flag) == 0) return size_t{0};
    return static_cast<size_t>(std::count_if(
        pieces_.begin(), pieces_.end(), [&](const Piece& p) { return (p.flags & flag) != 0; }));
  };
  unreadable_ = count(kUnreadable);
  fillers_ = count(kFiller);
  displayBytes_ = displayBytes;
  const bool anyBreak = (anyFlags & kBreak) != 0;
  breaksAreLf_ = BreaksAreLf(anyFlags);
  text_.assign(base, static_cast<size_t>(w - base));

  // The memo's line breaks, character by character: a piece that shows as one byte is
  // that character, any other is no line break. Pieces then point into memo_.
  memo_.clear();
  memoIsText_ = !anyBreak;
  if (memoIsText_) return;  // no CR or LF at all: the memo is the text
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

std::optional<std::string_view> ShownMessage::ToGameWithoutShowing(std::string_view game,
                                                                   std::string_view text,
                                                                   DisplayMode mode,
                                                                   std::string& out) {
  ShownPiece* const cache = CacheFor(mode);
  if (cache == nullptr || game.find('\0') != std::string_view::npos) return std::nullopt;
  // Show's walk, comparing what each character shows with the text's next bytes
  // instead of writing it down.
  const char* t = text.data();
  const char* const textEnd = t + text.size();
  // The low n bytes of a word, for each n a piece can show: a load, where a shift by a
  // variable count would take several steps on some processors.
  static constexpr auto kLowBytes = [] {
    std::array<uint64_t, 8> masks{};
    for (size_t n = 0; n < masks.size(); ++n) masks[n] = (uint64_t{1} << (8 * n)) - 1;
    return masks;
  }();
  size_t displayBytes = 0;
  uint8_t anyFlags = 0;
  const auto take = [&](const ShownPiece& piece) {
    t += piece.memoLength;
    anyFlags |= piece.flags;
    displayBytes += piece.flags & kDisplayBytesMask;
  };
  size_t i = 0;
  if constexpr (std::endian::native == std::endian::little) {
    // While eight bytes of the text are left and the character is not the game text's
    // last byte, one load of each side per character: the eight bytes of a cache entry
    // start with its memo bytes (kMaxShownBytes < 8), and the mask keeps the ones that
    // count. The rest as WalkCached takes it.
    const auto* g = reinterpret_cast<const unsigned char*>(game.data());
    if (text.size() >= 8) {
      const char* const lastWord = textEnd - 8;
      while (t <= lastWord && i + 1 < game.size()) {
        size_t len = 1;
        unsigned code = g[i];
        if (code >= 0x80) {
          len = 2;
          uint16_t pair;  // lead | trail << 8, the code WalkCached forms
          std::memcpy(&pair, g + i, sizeof pair);
          code = pair;
        }
        ShownPiece& piece = cache[code];
        if (piece.memoLength == 0) [[unlikely]] {
          piece = WorkOut(game.substr(i, len), mode);
        }
        uint64_t shows, typed;
        std::memcpy(&shows, &piece, sizeof shows);
        std::memcpy(&typed, t, sizeof typed);
        if (((shows ^ typed) & kLowBytes[piece.memoLength]) != 0) return std::nullopt;
        take(piece);
        i += len;
      }
    }
  }
  const bool shown = WalkCached(
      game, cache, mode,
      [&](const ShownPiece& piece, size_t, size_t) {
        const size_t n = piece.memoLength;
        if (static_cast<size_t>(textEnd - t) < n || std::memcmp(t, piece.memo, n) != 0) {
          return false;
        }
        take(piece);
        return true;
      },
      i);
  if (!shown) return std::nullopt;
  const auto shownBytes = static_cast<size_t>(t - text.data());
  const std::string_view rest = text.substr(shownBytes);
  if (rest.empty()) return game;
  // After the shown text, the rest becomes memo text on its own, as ToGame finds it
  // typed after the untouched message; but a CR ending the one and an LF starting the
  // other are one break in the memo.
  if ((shownBytes != 0 && text[shownBytes - 1] == '\r' && rest[0] == '\n') ||
      rest.find('\0') != std::string_view::npos) {
    return std::nullopt;
  }
  thread_local std::string memo;
  thread_local std::vector<CodePoint> now;
  const std::string_view typed = ToMemoLineBreaksView(rest, memo);
  try {
    DecodeUtf8(typed, now);
  } catch (const MsgError&) {
    return std::nullopt;
  }
  const bool breaksAreLf = BreaksAreLf(anyFlags);
  bool refused = false;
  out.assign(game);
  for (size_t j = 0; j < now.size();) {
    j += ConvertTyped(typed, now, j, j + 1 < now.size(), breaksAreLf, mode, out, displayBytes,
                      [&](const CodePoint&, size_t, bool) { refused = true; });
  }
  if (refused || displayBytes > kMaxTextLength) return std::nullopt;
  return std::string_view(out);
}

std::string ShownMessage::ToGame(std::string_view memo, DisplayMode mode) const {
  std::string game;
  ToGame(memo, mode, game);
  return game;
}

void ShownMessage::ToGame(std::string_view whole, DisplayMode mode, std::string& game) const {
  game.clear();
  whole = whole.substr(0, whole.find('\0'));
  // The pieces wholly inside the bytes that the memo shares with the shown one at its
  // start (pieces_[0, first)) or at its end (pieces_[last, end)) are untouched: a diff
  // of the whole texts keeps their code points in place, since it takes the longest
  // common prefix, then the longest common suffix, before it looks between them. So
  // only what lies between goes through the diff below; `memo` is that part of the
  // new text, and positions count the code points before it. The shown memo is
  // well-formed UTF-8, each piece starts a code point, and the pieces follow each other
  // there and in game_.
  const std::string& shown = MemoText();
  const size_t oldSize = shown.size();
  const size_t shortest = std::min(oldSize, whole.size());
  const size_t prefix = SharedStart(shown, whole);
  const size_t suffix = SharedEnd(shown, whole, shortest - prefix);
  const auto endOf = [](const Piece& p) { return size_t{p.memoBegin} + p.memoLength; };
  const size_t first =
      static_cast<size_t>(std::partition_point(pieces_.begin(), pieces_.end(),
                                               [&](const Piece& p) { return endOf(p) <= prefix; }) -
                          pieces_.begin());
  const size_t last = static_cast<size_t>(
      std::partition_point(pieces_.begin() + static_cast<std::ptrdiff_t>(first), pieces_.end(),
                           [&](const Piece& p) { return p.memoBegin < oldSize - suffix; }) -
      pieces_.begin());
  const size_t headBytes = first < pieces_.size() ? pieces_[first].memoBegin : oldSize;
  const size_t tailBytes = last < pieces_.size() ? oldSize - pieces_[last].memoBegin : 0;
  // Counted only for a refusal's positions.
  const auto headPoints = [&] {
    return static_cast<size_t>(
        std::count_if(shown.begin(), shown.begin() + static_cast<std::ptrdiff_t>(headBytes),
                      [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
  };
  const std::string_view memo = whole.substr(headBytes, whole.size() - headBytes - tailBytes);
  // Buffers kept from call to call: a file's import calls this once per message.
  thread_local std::vector<CodePoint> now;
  thread_local std::vector<uint32_t> before, after;
  thread_local std::vector<size_t> pieceStart;  // index in `before` of each piece's first one
  thread_local std::vector<std::ptrdiff_t> untouchedAt;
  try {
    DecodeUtf8(memo, now);
  } catch (const MsgError& e) {
    ErrorDetails where = e.details();
    throw MsgError(e.kind(), where.Position(headPoints() + where.position));
  }

  before.clear();
  pieceStart.clear();
  for (size_t k = first; k < last; ++k) {
    const Piece& piece = pieces_[k];
    pieceStart.push_back(before.size());
    const char* p = shown.data() + piece.memoBegin;
    const char* const end = p + piece.memoLength;
    while (p < end) before.push_back(TakeUtf8(p));
  }
  pieceStart.push_back(before.size());
  after.clear();
  for (const CodePoint& cp : now) after.push_back(cp.value);

  // A piece is untouched when all its code points survive, side by side. Text only
  // typed between the shared ends, or only deleted there (the common edits), keeps
  // nothing there and needs no diff.
  untouchedAt.assign(after.size(), -1);
  if (!before.empty() && !after.empty()) {
    const std::vector<std::ptrdiff_t> match = MatchUnchanged(before, after);
    for (size_t p = 0; p + first < last; ++p) {
      const size_t from = pieceStart[p], to = pieceStart[p + 1];
      if (from == to || match[from] < 0) continue;
      bool kept = true;
      for (size_t s = from + 1; s < to && kept; ++s) {
        kept = match[s] == match[from] + static_cast<std::ptrdiff_t>(s - from);
      }
      if (kept) untouchedAt[static_cast<size_t>(match[from])] = static_cast<std::ptrdiff_t>(p);
    }
  }

  ErrorDetails refused;  // the first ten characters refused, and how many more
  auto refuse = [&](const CodePoint& cp, size_t position, bool hasGbkCode) {
    if (refused.characters.size() < 10) {
      refused.characters.push_back({headPoints() + position + 1,
                                    std::string(memo.substr(cp.begin, cp.end - cp.begin)), cp.value,
                                    hasGbkCode});
    } else {
      ++refused.more;
    }
  };

  const bool breaksAreLf = breaksAreLf_;

  game.reserve(game_.size() + 2 * now.size());
  // Untouched pieces that follow each other in game_ are copied as one run; the shared
  // start is the first.
  size_t displayBytes = displayBytes_;
  for (size_t k = first; k < last; ++k)
    displayBytes -= static_cast<size_t>(pieces_[k].flags & kDisplayBytesMask);
  size_t runBegin = 0, runEnd = first < pieces_.size() ? pieces_[first].gameBegin : game_.size();
  const auto flushRun = [&] {
    game.append(game_, runBegin, runEnd - runBegin);
    runBegin = runEnd = 0;
  };
  size_t j = 0;
  while (j < now.size()) {
    if (untouchedAt[j] >= 0) {
      const Piece& piece = pieces_[first + static_cast<size_t>(untouchedAt[j])];
      if (piece.gameBegin != runEnd || runEnd == runBegin) {
        flushRun();
        runBegin = piece.gameBegin;
      }
      runEnd = piece.gameBegin + size_t{piece.gameLength};
      displayBytes += static_cast<size_t>(piece.flags & kDisplayBytesMask);
      j += pieceStart[static_cast<size_t>(untouchedAt[j]) + 1] -
           pieceStart[static_cast<size_t>(untouchedAt[j])];
      continue;
    }
    flushRun();
    j += ConvertTyped(memo, now, j, j + 1 < now.size() && untouchedAt[j + 1] < 0, breaksAreLf, mode,
                      game, displayBytes, refuse);
  }
  if (last < pieces_.size()) {  // the shared end
    const size_t tailBegin = pieces_[last].gameBegin;
    if (tailBegin != runEnd || runEnd == runBegin) {
      flushRun();
      runBegin = tailBegin;
    }
    runEnd = game_.size();
  }
  flushRun();

  if (!refused.characters.empty()) throw MsgError(ErrorKind::SaveRefused, refused);
  if (displayBytes > kMaxTextLength) {
    throw MsgError(ErrorKind::DisplayTextTooLong, ErrorDetails().Have(displayBytes));
  }
}

}  // namespace msg
