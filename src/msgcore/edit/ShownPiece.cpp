#include "msgcore/edit/ShownPiece.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "msgcore/text/DisplayText.h"
#include "msgcore/text/FullDisplay.h"
#include "msgcore/text/Jislib.h"
#include "msgcore/text/Utf8.h"

namespace msg {
namespace {

constexpr char kReplacement[] = "\xEF\xBF\xBD";  // U+FFFD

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

}  // namespace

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

}  // namespace msg
