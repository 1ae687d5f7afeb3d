#include <iostream>
#include <string>
#include <string_view>

#include "msgcore/error/MsgError.h"
#include "msgcore/text/CharacterCode.h"
#include "msgcore/text/CodePage.h"
#include "msgcore/text/FullDisplay.h"
#include "msgcore/text/Jislib.h"
#include "msgcore/text/Utf8.h"
#include "msgtool/ToolCommands.h"

namespace msgtool {
namespace {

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
  constexpr std::streamsize kBlock = 1 << 16;
  const bool toGame = to == "game";
  const bool checked = toGame && !lossy && mode != msg::DisplayMode::Reading;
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
