// The save: a memo merged back into the game bytes of the message it was shown from.
#include <algorithm>

#include "msgcore/edit/ShownMessage.h"
#include "msgcore/edit/ShownPiece.h"
#include "msgcore/edit/TextDiff.h"
#include "msgcore/edit/TypedConversion.h"
#include "msgcore/error/MsgError.h"
#include "msgcore/format/MsgBlock.h"
#include "msgcore/text/ByteScan.h"
#include "msgcore/text/CharacterCode.h"
#include "msgcore/text/CodePage.h"
#include "msgcore/text/ReadingConversion.h"

namespace msg {

// The pieces wholly inside the bytes that the memo shares with the shown one at its
// start (pieces_[0, first)) or at its end (pieces_[last, end)) are untouched: a diff of
// the whole texts keeps their code points in place, since it takes the longest common
// prefix, then the longest common suffix, before it looks between them. So only what
// lies between goes through the diff; `memo` is that part of the new text, and
// positions count the code points before it. The shown memo is well-formed UTF-8, each
// piece starts a code point, and the pieces follow each other there and in game_.
struct ShownMessage::Merge {
  std::string_view whole;  // the new text
  std::string_view memo;
  size_t first;
  size_t last;
  size_t headBytes;  // the shown memo's bytes before pieces_[first]
  ConversionCache& cache;
  ConversionCache::Buffers& b;
  size_t displayBytes = 0;
  ErrorDetails refused;       // the first ten characters refused, and how many more
  size_t traditionalEnd = 0;  // b.traditional holds the typed characters before it
};

std::string ShownMessage::ToGame(std::string_view memo, ConversionCache& cache) const {
  std::string game;
  ToGame(memo, cache, game);
  return game;
}

void ShownMessage::ToGame(std::string_view whole, ConversionCache& cache, std::string& game) const {
  game.clear();
  whole = whole.substr(0, whole.find('\0'));
  const std::string& shown = MemoText();
  const size_t oldSize = shown.size();
  const size_t prefix = SharedStart(shown, whole);
  const size_t suffix = SharedEnd(shown, whole, std::min(oldSize, whole.size()) - prefix);
  const auto endOf = [](const Piece& p) { return size_t{p.memoBegin} + p.memoLength; };
  const auto firstPiece = std::partition_point(pieces_.begin(), pieces_.end(),
                                               [&](const Piece& p) { return endOf(p) <= prefix; });
  const auto lastPiece = std::partition_point(
      firstPiece, pieces_.end(), [&](const Piece& p) { return p.memoBegin < oldSize - suffix; });
  Merge m{whole,
          {},
          static_cast<size_t>(firstPiece - pieces_.begin()),
          static_cast<size_t>(lastPiece - pieces_.begin()),
          firstPiece != pieces_.end() ? firstPiece->memoBegin : oldSize,
          cache,
          cache.buffers(),
          0,
          {},
          0};
  const size_t tailBytes = lastPiece != pieces_.end() ? oldSize - lastPiece->memoBegin : 0;
  m.memo = whole.substr(m.headBytes, whole.size() - m.headBytes - tailBytes);
  MarkUntouched(m);
  MergeInto(m, game);
  if (!m.refused.characters.empty()) throw MsgError(ErrorKind::SaveRefused, m.refused);
  if (m.displayBytes > kMaxTextLength) {
    throw MsgError(ErrorKind::DisplayTextTooLong, ErrorDetails().Have(m.displayBytes));
  }
}

// Decodes the new text between the shared ends into m.b.now, and sets m.b.untouchedAt
// for each of its code points: the piece between the shared ends that starts there
// untouched, or -1. A piece is untouched when all its code points survive, side by
// side. Text only typed between the shared ends, or only deleted there (the common
// edits), keeps nothing there and needs no diff.
void ShownMessage::MarkUntouched(Merge& m) const {
  ConversionCache::Buffers& b = m.b;
  try {
    DecodeUtf8(m.memo, b.now);
  } catch (const MsgError& e) {
    ErrorDetails where = e.details();
    throw MsgError(e.kind(), where.Position(CodePointsBefore(m.headBytes) + where.position));
  }
  const std::string& shown = MemoText();
  b.before.clear();
  b.pieceStart.clear();
  for (size_t k = m.first; k < m.last; ++k) {
    b.pieceStart.push_back(b.before.size());
    const char* p = shown.data() + pieces_[k].memoBegin;
    const char* const end = p + pieces_[k].memoLength;
    while (p < end) b.before.push_back(TakeUtf8(p));
  }
  b.pieceStart.push_back(b.before.size());
  b.after.clear();
  for (const CodePoint& cp : b.now) b.after.push_back(cp.value);

  b.untouchedAt.assign(b.after.size(), -1);
  if (b.before.empty() || b.after.empty()) return;
  const std::vector<std::ptrdiff_t> match = MatchUnchanged(b.before, b.after);
  for (size_t p = 0; p + m.first < m.last; ++p) {
    const size_t from = b.pieceStart[p], to = b.pieceStart[p + 1];
    if (from == to || match[from] < 0) continue;
    bool kept = true;
    for (size_t s = from + 1; s < to && kept; ++s) {
      kept = match[s] == match[from] + static_cast<std::ptrdiff_t>(s - from);
    }
    if (kept) b.untouchedAt[static_cast<size_t>(match[from])] = static_cast<std::ptrdiff_t>(p);
  }
}

// The game text: the shared start, then each untouched piece's bytes and each typed
// character's conversion in the order of the new text, then the shared end. Untouched
// pieces that follow each other in game_ are copied as one run; the shared start is
// the first. Refusals go to m.refused, the display length to m.displayBytes.
void ShownMessage::MergeInto(Merge& m, std::string& game) const {
  const ConversionCache::Buffers& b = m.b;
  const std::vector<CodePoint>& now = b.now;
  TypedPiece* const typedPieces = m.cache.TypedPieces(mode_);
  game.reserve(game_.size() + 2 * now.size());
  m.displayBytes = displayBytes_;
  for (size_t k = m.first; k < m.last; ++k) {
    m.displayBytes -= static_cast<size_t>(pieces_[k].flags & kDisplayBytesMask);
  }
  size_t runBegin = 0;
  size_t runEnd = m.first < pieces_.size() ? pieces_[m.first].gameBegin : game_.size();
  // Extends the run by game_[begin, end), or starts a new one there.
  const auto extend = [&](size_t begin, size_t end) {
    if (begin != runEnd || runEnd == runBegin) {
      game.append(game_, runBegin, runEnd - runBegin);
      runBegin = begin;
    }
    runEnd = end;
  };
  for (size_t j = 0; j < now.size();) {
    if (const std::ptrdiff_t p = b.untouchedAt[j]; p >= 0) {
      const Piece& piece = pieces_[m.first + static_cast<size_t>(p)];
      extend(piece.gameBegin, piece.gameBegin + size_t{piece.gameLength});
      m.displayBytes += static_cast<size_t>(piece.flags & kDisplayBytesMask);
      j += b.pieceStart[static_cast<size_t>(p) + 1] - b.pieceStart[static_cast<size_t>(p)];
      continue;
    }
    extend(0, 0);
    if (mode_ == DisplayMode::Reading) {
      j += SaveReading(m, j, game);
      continue;
    }
    const bool nextTyped = j + 1 < now.size() && b.untouchedAt[j + 1] < 0;
    const Typed typed = ConvertTyped(m.memo, now, j, nextTyped, breaksAreLf_, mode_, typedPieces,
                                     game, m.displayBytes);
    if (typed.refused) Refuse(m, j, typed.hasGbkCode);
    j += typed.taken;
  }
  if (m.last < pieces_.size()) extend(pieces_[m.last].gameBegin, game_.size());  // the shared end
  extend(0, 0);
}

// The typed character now[j] in the reading mode; returns how many it took.
size_t ShownMessage::SaveReading(Merge& m, size_t j, std::string& game) const {
  const std::vector<CodePoint>& now = m.b.now;
  const bool nextTyped = j + 1 < now.size() && m.b.untouchedAt[j + 1] < 0;
  if (IsTypedLfBreak(now, j, nextTyped, breaksAreLf_)) {
    game += '\n';
    m.displayBytes += 1;
    return 2;
  }
  if (j >= m.traditionalEnd) TypedRunToTraditional(m, j);
  // The traditional form first; where Big5 lacks it (a character OpenCC knows in
  // another form), the typed character itself.
  for (const char32_t c : {m.b.traditional[j], static_cast<char32_t>(now[j].value)}) {
    if (c < 0x80) {
      game += static_cast<char>(c);
      m.displayBytes += 1;
      return 1;
    }
    const uint16_t code = CodePage::Game().Encode(c);
    if (code == CodePage::kLeftOut) return 1;  // a default-ignorable character: no bytes
    // Only a pair: Big5's single bytes 80 and FF are no characters of the game's texts.
    if (code > 0xFF) {
      AppendCharacter(game, code);
      m.displayBytes += 2;
      return 1;
    }
  }
  Refuse(m, j, true);
  return 1;
}

// Fills m.b.traditional for the typed run that starts at now[j], converted with up to
// kContext characters of the new text on either side: the phrase a typed character
// belongs to decides its form (后 in 后来 is 後, in 皇后 后), and the characters around
// it may be untouched ones.
void ShownMessage::TypedRunToTraditional(Merge& m, size_t j) const {
  constexpr size_t kContext = 16;
  ConversionCache::Buffers& b = m.b;
  const std::vector<CodePoint>& now = b.now;
  size_t end = j;
  while (end < now.size() && b.untouchedAt[end] < 0) ++end;
  // The new text is UTF-8 throughout: the memo's part was decoded, the shared ends are
  // the shown memo's.
  const char* const text = m.whole.data();
  const size_t runBegin = m.headBytes + now[j].begin;
  const size_t runEnd = m.headBytes + now[end - 1].end;
  size_t from = runBegin;
  const auto continues = [&](size_t at) {
    return (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80;
  };
  for (size_t n = 0; n < kContext && from > 0; ++n) {
    --from;
    while (from > 0 && continues(from)) --from;
  }
  std::vector<char32_t>& points = b.points;
  points.clear();
  for (const char* p = text + from; p < text + runBegin;) points.push_back(TakeUtf8(p));
  const size_t before = points.size();
  for (size_t k = j; k < end; ++k) points.push_back(static_cast<char32_t>(now[k].value));
  const char* p = text + runEnd;
  for (size_t n = 0; n < kContext && p < text + m.whole.size(); ++n) points.push_back(TakeUtf8(p));
  m.cache.reading().ToTraditional(points);
  if (b.traditional.size() < now.size()) b.traditional.resize(now.size());
  std::copy_n(points.begin() + static_cast<std::ptrdiff_t>(before), end - j,
              b.traditional.begin() + static_cast<std::ptrdiff_t>(j));
  m.traditionalEnd = end;
}

void ShownMessage::Refuse(Merge& m, size_t j, bool hasGbkCode) const {
  if (m.refused.characters.size() >= 10) {
    ++m.refused.more;
    return;
  }
  const CodePoint& cp = m.b.now[j];
  m.refused.characters.push_back({CodePointsBefore(m.headBytes) + j + 1,
                                  std::string(m.memo.substr(cp.begin, cp.end - cp.begin)), cp.value,
                                  hasGbkCode});
}

// Counted only for a refusal's positions.
size_t ShownMessage::CodePointsBefore(size_t bytes) const {
  const std::string& shown = MemoText();
  return static_cast<size_t>(
      std::count_if(shown.begin(), shown.begin() + static_cast<std::ptrdiff_t>(bytes),
                    [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

}  // namespace msg
