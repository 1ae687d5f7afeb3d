#include <iostream>
#include <string>

#include "msgcore/Jislib.h"
#include "msgtool/ToolCommands.h"

namespace msgtool {

int Convert(const std::string& to, std::istream& in, std::ostream& out) {
  // Read in blocks through the stream's buffer: one system call per block, not one
  // library call per byte.
  constexpr std::streamsize kBlock = 1 << 20;
  std::string text;
  std::streambuf* source = in.rdbuf();
  for (;;) {
    const size_t had = text.size();
    text.resize(had + static_cast<size_t>(kBlock));
    const std::streamsize got = source->sgetn(text.data() + had, kBlock);
    text.resize(had + static_cast<size_t>(got > 0 ? got : 0));
    if (got < kBlock) break;
  }
  // One text: it ends at its first zero byte, as in the working buffer.
  const std::string converted = to == "game" ? msg::DisplayToGame(text) : msg::GameToDisplay(text);
  out.write(converted.data(), static_cast<std::streamsize>(converted.size()));
  out.flush();
  return out ? 0 : 1;
}

}  // namespace msgtool
