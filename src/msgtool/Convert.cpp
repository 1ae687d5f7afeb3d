#include <iostream>
#include <iterator>
#include <string>

#include "msgcore/FullDisplay.h"
#include "msgtool/ToolCommands.h"

namespace msgtool {

int Convert(const std::string& to, std::istream& in, std::ostream& out, msg::DisplayMode mode) {
  std::string text(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>{});
  // One text: it ends at its first zero byte, as in the working buffer.
  const std::string converted =
      to == "game" ? msg::DisplayToGame(text, mode) : msg::GameToDisplay(text, mode);
  out.write(converted.data(), static_cast<std::streamsize>(converted.size()));
  out.flush();
  return out ? 0 : 1;
}

}  // namespace msgtool
