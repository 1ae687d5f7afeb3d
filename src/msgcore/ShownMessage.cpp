#include "msgcore/ShownMessage.h"

#include <cstdint>
#include <optional>

#include "msgcore/DisplayText.h"
#include "msgcore/Jislib.h"
#include "msgcore/MsgBlock.h"
#include "msgcore/MsgError.h"
#include "msgcore/TextDiff.h"

namespace msg {
namespace {

constexpr char kReplacement[] = "\xEF\xBF\xBD";  // U+FFFD

struct CodePoint {
  uint32_t value;
  size_t begin;  // byte offsets in the UTF-8 text
  size_t end;
};

// Splits valid UTF-8 into code points; anything else is refused.
std::vector<CodePoint> DecodeUtf8(std::string_view text) {
  std::vector<CodePoint> out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    const auto b = static_cast<unsigned char>(text[i]);
    size_t len = b < 0x80           ? 1
                 : (b >> 5) == 0x6  ? 2
                 : (b >> 4) == 0xE  ? 3
                 : (b >> 3) == 0x1E ? 4
                                    : 0;
    if (len == 0 || i + len > text.size()) {
      throw MsgError("文字不是有效的 UTF-8（第 " + std::to_string(i + 1) + " 字节）");
    }
    uint32_t value = len == 1 ? b : b & (0x7Fu >> len);
    for (size_t k = 1; k < len; ++k) {
      const auto c = static_cast<unsigned char>(text[i + k]);
      if ((c & 0xC0) != 0x80) {
        throw MsgError("文字不是有效的 UTF-8（第 " + std::to_string(i + 1) + " 字节）");
      }
      value = (value << 6) | (c & 0x3Fu);
    }
    out.push_back({value, i, i + len});
    i += len;
  }
  return out;
}

std::string DescribeCharacter(std::string_view utf8, uint32_t value) {
  char code[16];
  std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(value));
  return "“" + std::string(utf8) + "”（" + code + "）";
}

// One changed character in the display code, or nothing when GBK has no code for it.
std::optional<std::string> Utf8ToGbkChar(std::string_view utf8) {
  try {
    return Utf8ToGbk(utf8);
  } catch (const MsgError&) {
    return std::nullopt;
  }
}

// The display bytes of one game character, as GameToDisplay writes them.
std::string DisplayBytesOf(std::string_view gameChar) {
  if (gameChar.size() < 2) return std::string(gameChar);
  const auto code = static_cast<uint16_t>(static_cast<unsigned char>(gameChar[0]) |
                                          (static_cast<unsigned char>(gameChar[1]) << 8));
  const uint16_t found = LookupDisplayCode(code);
  if (found == 0) return std::string(gameChar);
  std::string out(1, static_cast<char>(found & 0xFF));
  if ((found >> 8) != 0) out.push_back(static_cast<char>(found >> 8));
  return out;
}

// What the memo shows for one character's display bytes: the text they encode (the
// filler shows as its two question marks), or nothing when they are no GBK text. A
// control character out of a two-byte code would read as a line break or worse.
std::optional<std::string> ShowDisplayBytes(std::string_view display) {
  if (display.size() == 1 && static_cast<unsigned char>(display[0]) < 0x80) {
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

ShownMessage ShownMessage::FromGame(std::string_view game) {
  game = game.substr(0, game.find('\0'));
  ShownMessage shown;
  shown.game_ = std::string(game);
  size_t i = 0;
  while (i < game.size()) {
    // A byte of 0x80 or more takes the next byte with it, whatever it is; a lead
    // byte that ends the text stands alone and stays as it is.
    const size_t len = static_cast<unsigned char>(game[i]) >= 0x80 && i + 1 < game.size() ? 2 : 1;
    Piece piece;
    piece.game = std::string(game.substr(i, len));
    const std::string display = DisplayBytesOf(piece.game);
    piece.displayBytes = display.size();
    if (std::optional<std::string> memo = ShowDisplayBytes(display)) {
      piece.memo = std::move(*memo);
    } else {
      piece.memo = kReplacement;
      ++shown.unreadable_;
    }
    shown.pieces_.push_back(std::move(piece));
    i += len;
  }

  for (const Piece& piece : shown.pieces_) shown.text_ += piece.memo;

  // The memo's line breaks: a CR or LF that is not part of a CR LF pair shows as CR LF.
  for (size_t k = 0; k < shown.pieces_.size(); ++k) {
    std::string& memo = shown.pieces_[k].memo;
    if (memo == "\r" && k + 1 < shown.pieces_.size() && shown.pieces_[k + 1].memo == "\n") {
      ++k;
    } else if (memo == "\r" || memo == "\n") {
      memo = "\r\n";
    }
  }
  for (const Piece& piece : shown.pieces_) shown.memo_ += piece.memo;
  return shown;
}

std::string ShownMessage::ToGame(std::string_view memo) const {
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
  std::vector<std::string> refused;
  size_t refusedCount = 0;
  auto refuse = [&](const CodePoint& cp, size_t position, const char* why) {
    if (refusedCount++ < 10) {
      refused.push_back("第 " + std::to_string(position + 1) + " 个字符" +
                        DescribeCharacter(memo.substr(cp.begin, cp.end - cp.begin), cp.value) +
                        why);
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
    if (!display) {
      refuse(cp, j, "没有 GBK 编码");
    } else {
      displayBytes += display->size();
      const auto lead = static_cast<unsigned char>((*display)[0]);
      if (lead < 0x80 || display->size() < 2) {
        game += *display;
      } else {
        const auto code =
            static_cast<uint16_t>(lead | (static_cast<unsigned char>((*display)[1]) << 8));
        const uint16_t found = LookupGameCode(code);
        if (found == 0 || found == FillerCode) {
          refuse(cp, j, "在游戏的编码中没有对应的字");
        } else {
          game.push_back(static_cast<char>(found & 0xFF));
          if ((found >> 8) != 0) game.push_back(static_cast<char>(found >> 8));
        }
      }
    }
    ++j;
  }

  if (refusedCount != 0) {
    std::string message = "无法保存：";
    for (size_t k = 0; k < refused.size(); ++k) message += (k ? "；" : "") + refused[k];
    if (refusedCount > refused.size()) {
      message += "；另有 " + std::to_string(refusedCount - refused.size()) + " 个字符";
    }
    throw MsgError(message);
  }
  if (displayBytes > kMaxTextLength) {
    throw MsgError("无法保存：文字在显示编码中有 " + std::to_string(displayBytes) +
                   " 字节，超过了 " + std::to_string(kMaxTextLength) + " 字节");
  }
  return game;
}

}  // namespace msg
