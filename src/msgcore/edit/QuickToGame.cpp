// The quick way to an import's game text: the shown walk, comparing what each
// character shows with the text's next bytes instead of writing it down.
#include <array>
#include <bit>
#include <cstring>

#include "msgcore/edit/ShownMessage.h"
#include "msgcore/edit/ShownPiece.h"
#include "msgcore/edit/TypedConversion.h"
#include "msgcore/error/MsgError.h"
#include "msgcore/format/MsgBlock.h"
#include "msgcore/text/MemoLineBreaks.h"

namespace msg {
namespace {

// How far a text matches what a game text shows, from its start.
struct ShownPrefix {
  bool whole;           // the game text shows as a start of the text, to its end
  size_t bytes;         // of the text that it shows as
  size_t displayBytes;  // of the game text in the display code
  uint8_t anyFlags;     // its pieces' flags, or-ed
};

ShownPrefix MatchShown(std::string_view game, std::string_view text, ShownPiece* pieces,
                       DisplayMode mode) {
  const char* t = text.data();
  const char* const textEnd = t + text.size();
  // Counted in locals, so that they stay in registers along the walk.
  size_t displayBytes = 0;
  uint8_t anyFlags = 0;
  const auto take = [&](const ShownPiece& piece) {
    t += piece.memoLength;
    anyFlags |= piece.flags;
    displayBytes += piece.flags & kDisplayBytesMask;
  };
  size_t resume = 0;  // where the walk goes on once fewer than eight bytes are left
  bool stopped = false;
  if (std::endian::native == std::endian::little && text.size() >= 8) {
    // While eight bytes of the text are left, one load of each side per character: the
    // eight bytes of an entry start with its memo bytes (kMaxShownBytes < 8), and the
    // mask keeps the ones that count. A load of the low n bytes' mask, where a shift by
    // a variable count would take several steps on some processors.
    static constexpr auto kLowBytes = [] {
      std::array<uint64_t, 8> masks{};
      for (size_t n = 0; n < masks.size(); ++n) masks[n] = (uint64_t{1} << (8 * n)) - 1;
      return masks;
    }();
    const char* const lastWord = textEnd - 8;
    const bool whole =
        WalkShown(game, pieces, mode, [&](const ShownPiece& piece, size_t i, size_t) {
          if (t > lastWord) {
            resume = i;
            return false;
          }
          uint64_t shows, typed;
          std::memcpy(&shows, &piece, sizeof shows);
          std::memcpy(&typed, t, sizeof typed);
          if (((shows ^ typed) & kLowBytes[piece.memoLength]) != 0) {
            stopped = true;
            return false;
          }
          take(piece);
          return true;
        });
    if (whole || stopped)
      return {whole, static_cast<size_t>(t - text.data()), displayBytes, anyFlags};
  }
  const bool whole = WalkShown(
      game, pieces, mode,
      [&](const ShownPiece& piece, size_t, size_t) {
        const size_t n = piece.memoLength;
        if (static_cast<size_t>(textEnd - t) < n || std::memcmp(t, piece.memo, n) != 0) {
          return false;
        }
        take(piece);
        return true;
      },
      resume);
  return {whole, static_cast<size_t>(t - text.data()), displayBytes, anyFlags};
}

}  // namespace

std::optional<std::string_view> ShownMessage::ToGameWithoutShowing(std::string_view game,
                                                                   std::string_view text,
                                                                   DisplayMode mode,
                                                                   ConversionCache& cache,
                                                                   std::string& out) {
  ShownPiece* const pieces = cache.ShownPieces(mode);
  if (pieces == nullptr || game.find('\0') != std::string_view::npos) return std::nullopt;
  const ShownPrefix shown = MatchShown(game, text, pieces, mode);
  if (!shown.whole) return std::nullopt;
  const std::string_view rest = text.substr(shown.bytes);
  if (rest.empty()) return game;
  // After the shown text, the rest becomes memo text on its own, as ToGame finds it
  // typed after the untouched message; but a CR ending the one and an LF starting the
  // other are one break in the memo.
  if ((shown.bytes != 0 && text[shown.bytes - 1] == '\r' && rest[0] == '\n') ||
      rest.find('\0') != std::string_view::npos) {
    return std::nullopt;
  }
  ConversionCache::Buffers& b = cache.buffers();
  const std::string_view typed = ToMemoLineBreaksView(rest, b.memo);
  try {
    DecodeUtf8(typed, b.now);
  } catch (const MsgError&) {
    return std::nullopt;
  }
  const bool breaksAreLf = BreaksAreLf(shown.anyFlags);
  size_t displayBytes = shown.displayBytes;
  TypedPiece* const typedPieces = cache.TypedPieces(mode);
  out.assign(game);
  for (size_t j = 0; j < b.now.size();) {
    const Typed converted = ConvertTyped(typed, b.now, j, j + 1 < b.now.size(), breaksAreLf, mode,
                                         typedPieces, out, displayBytes);
    if (converted.refused) return std::nullopt;
    j += converted.taken;
  }
  if (displayBytes > kMaxTextLength) return std::nullopt;
  return std::string_view(out);
}

}  // namespace msg
