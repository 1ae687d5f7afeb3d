#include "msgcore/ShownMessage.h"

#include <cstdint>
#include <optional>

#include "msgcore/CharacterCode.h"
#include "msgcore/DisplayText.h"
#include "msgcore/FullDisplay.h"
#include "msgcore/Jislib.h"
#include "msgcore/MemoLineBreaks.h"
#include "msgcore/MsgBlock.h"
#include "msgcore/MsgError.h"
#include "msgcore/TextDiff.h"
#include "msgcore/Utf8.h"

namespace msg {
namespace {

constexpr char kReplacement[] = "\xEF\xBF\xBD";  // U+FFFD

struct CodePoint {
  uint32_t value;
  size_t begin;  // byte offsets in the UTF-8 text
  size_t end;
};

// Splits UTF-8 into code points; bytes that are not UTF-8 are refused as Utf8ToGbk
// refuses them.
std::vector<CodePoint> DecodeUtf8(std::string_view text) {
  std::vector<CodePoint> out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    const size_t begin = i;
    const int32_t value = NextCodePoint(text, i);
    if (value < 0) {
      throw MsgError(
          ErrorKind::NotUtf8,
          ErrorDetails().Position(out.size() + 1).Offset(static_cast<unsigned char>(text[i])));
    }
    out.push_back({static_cast<uint32_t>(value), begin, i});
  }
  return out;
}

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
  if (display.size() == 1 && !IsLeadByte(static_cast<unsigned char>(display[0]))) {
    return std::string(display);
  }
  size_t replaced = 0;
  std::string utf8 = GbkToUtf8(display, &replaced);
  if (replaced != 0 || utf8.empty()) return std::nullopt;
  for (const CodePoint& cp : DecodeUtf8(utf8)) {
    if (cp.value < 0x20 || (cp.value >= 0x7F && cp.value < 0xA0)) return std::nullopt;
  }
  return utf8;
}

}  // namespace

ShownMessage ShownMessage::FromGame(std::string_view game, DisplayMode mode) {
  game = game.substr(0, game.find('\0'));
  ShownMessage shown;
  shown.game_ = std::string(game);
  size_t i = 0;
  while (i < game.size()) {
    const size_t len = CharacterLength(game, i);
    Piece piece;
    piece.game = std::string(game.substr(i, len));
    const std::string display = DisplayBytesOf(piece.game, mode);
    piece.displayBytes = display.size();
    if (std::optional<std::string> memo = ShowDisplayBytes(display)) {
      if (piece.game.size() == 2 && display == "??") ++shown.fillers_;
      piece.memo = std::move(*memo);
    } else {
      piece.memo = kReplacement;
      ++shown.unreadable_;
    }
    shown.pieces_.push_back(std::move(piece));
    i += len;
  }

  for (const Piece& piece : shown.pieces_) shown.text_ += piece.memo;

  // The memo's line breaks, character by character: a piece that shows as one byte is
  // that character, any other is no line break.
  std::vector<Piece>& pieces = shown.pieces_;
  ForEachLoneLineBreak(
      pieces.size(),
      [&](size_t k) { return pieces[k].memo.size() == 1 ? pieces[k].memo[0] : '\0'; },
      [&](size_t k) { pieces[k].memo = "\r\n"; });
  for (const Piece& piece : shown.pieces_) shown.memo_ += piece.memo;
  return shown;
}

std::string ShownMessage::ToGame(std::string_view memo, DisplayMode mode) const {
  memo = memo.substr(0, memo.find('\0'));
  const std::vector<CodePoint> now = DecodeUtf8(memo);

  std::vector<uint32_t> before;
  std::vector<size_t> pieceStart;  // index in `before` of each piece's first code point
  for (const Piece& piece : pieces_) {
    pieceStart.push_back(before.size());
    for (const CodePoint& cp : DecodeUtf8(piece.memo)) before.push_back(cp.value);
  }
  pieceStart.push_back(before.size());
  std::vector<uint32_t> after;
  after.reserve(now.size());
  for (const CodePoint& cp : now) after.push_back(cp.value);

  // A piece is untouched when all its code points survive, side by side.
  const std::vector<std::ptrdiff_t> match = MatchUnchanged(before, after);
  std::vector<std::ptrdiff_t> untouchedAt(after.size(), -1);
  for (size_t p = 0; p < pieces_.size(); ++p) {
    const size_t first = pieceStart[p], last = pieceStart[p + 1];
    if (first == last || match[first] < 0) continue;
    bool whole = true;
    for (size_t s = first + 1; s < last && whole; ++s) {
      whole = match[s] == match[first] + static_cast<std::ptrdiff_t>(s - first);
    }
    if (whole) untouchedAt[static_cast<size_t>(match[first])] = static_cast<std::ptrdiff_t>(p);
  }

  std::string game;
  size_t displayBytes = 0;
  ErrorDetails refused;  // the first ten characters refused, and how many more
  auto refuse = [&](const CodePoint& cp, size_t position, bool hasGbkCode) {
    if (refused.characters.size() < 10) {
      refused.characters.push_back({position + 1,
                                    std::string(memo.substr(cp.begin, cp.end - cp.begin)), cp.value,
                                    hasGbkCode});
    } else {
      ++refused.more;
    }
  };

  // A typed line break follows the message's own: LF where every break is a lone LF,
  // else CR LF (the memo's).
  bool breaksAreLf = false;
  for (const Piece& piece : pieces_) {
    if (piece.game == "\r") {
      breaksAreLf = false;
      break;
    }
    if (piece.game == "\n") breaksAreLf = true;
  }

  size_t j = 0;
  while (j < now.size()) {
    if (breaksAreLf && now[j].value == '\r' && j + 1 < now.size() && now[j + 1].value == '\n' &&
        untouchedAt[j] < 0 && untouchedAt[j + 1] < 0) {
      game += '\n';
      displayBytes += 1;
      j += 2;
      continue;
    }
    if (untouchedAt[j] >= 0) {
      const Piece& piece = pieces_[static_cast<size_t>(untouchedAt[j])];
      game += piece.game;
      displayBytes += piece.displayBytes;
      j += pieceStart[static_cast<size_t>(untouchedAt[j]) + 1] -
           pieceStart[static_cast<size_t>(untouchedAt[j])];
      continue;
    }
    // A changed character: into the display code, then into the game's code.
    const CodePoint& cp = now[j];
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
      if (!IsLeadByte(lead)) {
        game += *display;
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
        }
      }
    }
    ++j;
  }

  if (!refused.characters.empty()) throw MsgError(ErrorKind::SaveRefused, refused);
  if (displayBytes > kMaxTextLength) {
    throw MsgError(ErrorKind::DisplayTextTooLong, ErrorDetails().Have(displayBytes));
  }
  return game;
}

}  // namespace msg
