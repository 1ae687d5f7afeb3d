#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "msgcore/edit/ShownMessage.h"
#include "msgcore/error/MsgError.h"
#include "msgcore/text/CharacterCode.h"
#include "msgcore/text/CodePage.h"
#include "msgcore/text/FullDisplay.h"
#include "msgcore/text/Jislib.h"
#include "msgcore/text/Utf8.h"
#include "msgtool/ToolCommands.h"
#include "msgtool/ToolReading.h"

namespace msgtool {
namespace {

// A block at a time through the stream's buffer: one system call per block.
constexpr std::streamsize kBlock = 1 << 16;

// The reading mode converts a text a piece of at most this many bytes at a time, each
// as one message: a piece's game text never passes a message's 65,535 bytes.
constexpr size_t kPiece = 1 << 15;

// Where the first piece of `text` (game bytes, or else UTF-8) ends: after its last
// line feed within kPiece bytes, so that no phrase is cut; else after its last
// one-byte character there; else at the last character's start. All of `text` when it
// is no longer.
size_t PieceEnd(std::string_view text, bool game) {
  if (text.size() <= kPiece) return text.size();
  // A line feed in game text always ends a character (it is no lead byte; after one it
  // is that pair's second byte, which shows as U+FFFD), and no phrase holds a line feed
  // or U+FFFD: after any of them the text is shown as the whole would be. Found from the
  // end, without a walk through the characters.
  if (game) {
    const std::string_view window = text.substr(0, kPiece);
    if (const size_t lf = window.rfind('\n'); lf != std::string_view::npos) return lf + 1;
  }
  size_t lastBreak = 0, lastSingle = 0, lastStart = 0;
  for (size_t i = 0; i < kPiece;) {
    const auto b = static_cast<unsigned char>(text[i]);
    size_t length = 1;
    if (game) {
      length = b >= 0x80 ? 2 : 1;
    } else {
      while (i + length < text.size() &&
             (static_cast<unsigned char>(text[i + length]) & 0xC0) == 0x80)
        ++length;
    }
    if (i + length > kPiece) break;
    lastStart = i + length;
    if (b == '\n') lastBreak = lastStart;
    if (b < 0x80) lastSingle = lastStart;
    i += length;
  }
  return lastBreak != 0 ? lastBreak : lastSingle != 0 ? lastSingle : lastStart;
}

// Characters (UTF-8 sequence starts) in `text`, to place a piece's refusal in the whole.
size_t CodePoints(std::string_view text) {
  size_t n = 0;
  for (const char c : text) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return n;
}

// The reading mode: game text to UTF-8 written as it comes (showing refuses nothing);
// UTF-8 to game text held until the end, so that a refused character leaves nothing
// written. Each piece is shown, or saved as typed over nothing, as a message is.
int ConvertReading(bool toGame, std::istream& in, std::ostream& out) {
  msg::ConversionCache cache = ToolCache();
  std::vector<char> text;
  const msg::ShownMessage nothing(msg::DisplayMode::Reading);
  std::streambuf* source = in.rdbuf();
  std::string pending, game, converted;
  size_t before = 0;  // characters of the pieces already saved
  const auto convert = [&](std::string_view piece) {
    if (!toGame) {
      // Only the text is written: no piece or memo is made for it.
      if (text.size() < msg::ShownMessage::ReadingTextRoom(piece.size())) {
        text.resize(msg::ShownMessage::ReadingTextRoom(piece.size()));
      }
      const size_t length = msg::ShownMessage::ReadingText(piece, cache, text.data());
      out.write(text.data(), static_cast<std::streamsize>(length));
      return;
    }
    try {
      nothing.ToGame(piece, cache, game);
    } catch (const msg::MsgError& e) {
      msg::ErrorDetails d = e.details();
      if (d.position != 0) d.position += before;
      for (msg::RefusedCharacter& c : d.characters) c.position += before;
      throw msg::MsgError(e.kind(), std::move(d));
    }
    converted += game;
    before += CodePoints(piece);
  };
  for (bool ended = false; !ended;) {
    const size_t had = pending.size();
    pending.resize(had + static_cast<size_t>(kBlock));
    const std::streamsize got = source->sgetn(pending.data() + had, kBlock);
    pending.resize(had + static_cast<size_t>(got > 0 ? got : 0));
    ended = got < kBlock;
    // One text: it ends at its first zero byte; the rest is not converted.
    if (const size_t zero = pending.find('\0', had); zero != std::string::npos) {
      pending.resize(zero);
      ended = true;
    }
    size_t done = 0;
    while (pending.size() - done > kPiece || (ended && done < pending.size())) {
      const size_t end = done + PieceEnd(std::string_view(pending).substr(done), toGame == false);
      convert(std::string_view(pending).substr(done, end - done));
      done = end;
    }
    pending.erase(0, done);
  }
  // What follows the zero byte is read and dropped, as in the table's modes.
  pending.resize(static_cast<size_t>(kBlock));
  while (source->sgetn(pending.data(), kBlock) == kBlock) {
  }
  out.write(converted.data(), static_cast<std::streamsize>(converted.size()));
  out.flush();
  return out ? 0 : 1;
}

// A display character that no row holds would go into the game text as its own GBK
// bytes, which the game reads as another Big5 character: refused, as Save refuses it.
class Unstorable {
 public:
  explicit Unstorable(msg::DisplayMode mode) : mode_(mode) {}

  // Checks the characters of the next part of the text.
  void Check(std::string_view text) {
    for (size_t i = 0; i < text.size();) {
      const msg::Character ch = msg::NextCharacter(text, i, msg::TextCode::Display);
      ++position_;
      if (ch.length == 2 && msg::LookupGameCode(ch.code) == 0) Refuse(ch.code);
      i += ch.length;
    }
  }
  void ThrowIfAny() const {
    if (!details_.characters.empty()) throw msg::MsgError(msg::ErrorKind::SaveRefused, details_);
  }

 private:
  void Refuse(uint16_t code) {
    char32_t c = msg::CodePage::Display().Pair(static_cast<unsigned char>(code & 0xFF),
                                               static_cast<unsigned char>(code >> 8));
    const bool isGbk = c != 0 && c != msg::CodePage::kNoCharacter;
    if (!isGbk) c = msg::CodePage::kNoCharacter;
    if (isGbk && mode_ == msg::DisplayMode::Full && msg::FullGameCode(c) != 0) return;
    if (details_.characters.size() >= 10) {
      ++details_.more;
      return;
    }
    std::string text;
    msg::AppendUtf8(text, c);
    details_.characters.push_back({position_, text, static_cast<uint32_t>(c), isGbk});
  }

  msg::DisplayMode mode_;
  size_t position_ = 0;  // of the character last checked, from 1
  msg::ErrorDetails details_;
};

}  // namespace

int Convert(const std::string& to, std::istream& in, std::ostream& out, msg::DisplayMode mode,
            bool lossy) {
  // A block at a time through the stream's buffer, converted and written as it comes:
  // one system call per block, and memory that does not grow with the text. Text for
  // the game is checked whole before any of it is written, unless `lossy`.
  const bool toGame = to == "game";
  if (mode == msg::DisplayMode::Reading) return ConvertReading(toGame, in, out);
  const bool checked = toGame && !lossy;
  Unstorable unstorable(mode);
  std::string held;
  std::streambuf* source = in.rdbuf();
  std::string block(static_cast<size_t>(kBlock), '\0');
  std::string converted;
  size_t carried = 0;  // a lead byte left from the block before
  bool ended = false;  // the text's zero byte was met: the rest is read and dropped
  for (;;) {
    const std::streamsize want = kBlock - static_cast<std::streamsize>(carried);
    const std::streamsize got = source->sgetn(block.data() + carried, want);
    if (ended) {
      if (got < want) break;
      continue;
    }
    const bool last = got < want;
    std::string_view text(block.data(), carried + static_cast<size_t>(got > 0 ? got : 0));
    // One text: it ends at its first zero byte, as in the working buffer.
    const size_t zero = text.find('\0');
    if (zero != std::string_view::npos) {
      text = text.substr(0, zero);
      ended = true;
    }
    converted.clear();
    const size_t done = toGame ? msg::DisplayToGamePart(text, last || ended, converted, mode)
                               : msg::GameToDisplayPart(text, last || ended, converted, mode);
    if (checked) {
      unstorable.Check(text.substr(0, done));
      held += converted;
    } else {
      out.write(converted.data(), static_cast<std::streamsize>(converted.size()));
    }
    carried = text.size() - done;
    if (carried != 0) block[0] = text[done];
    if (last) break;
  }
  if (checked) {
    unstorable.ThrowIfAny();
    out.write(held.data(), static_cast<std::streamsize>(held.size()));
  }
  out.flush();
  return out ? 0 : 1;
}

}  // namespace msgtool
