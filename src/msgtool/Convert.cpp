#include <iostream>
#include <string>
#include <string_view>

#include "msgcore/text/FullDisplay.h"
#include "msgcore/text/Jislib.h"
#include "msgtool/ToolCommands.h"

namespace msgtool {

int Convert(const std::string& to, std::istream& in, std::ostream& out, msg::DisplayMode mode) {
  // A block at a time through the stream's buffer, converted and written as it comes:
  // one system call per block, and memory that does not grow with the text.
  constexpr std::streamsize kBlock = 1 << 16;
  const bool toGame = to == "game";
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
    out.write(converted.data(), static_cast<std::streamsize>(converted.size()));
    carried = text.size() - done;
    if (carried != 0) block[0] = text[done];
    if (last) break;
  }
  out.flush();
  return out ? 0 : 1;
}

}  // namespace msgtool
