#include "msgcore/MemoLineBreaks.h"

namespace msg {

std::string ToMemoLineBreaks(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 16);
  size_t done = 0;
  ForEachLoneLineBreak(
      text.size(), [&](size_t k) { return text[k]; },
      [&](size_t k) {
        out.append(text.substr(done, k - done));
        out += "\r\n";
        done = k + 1;
      });
  out.append(text.substr(done));
  return out;
}

}  // namespace msg
