/*
 * Converts between lone line breaks and the memo's CR LF pairs, each direction in one pass that
 * builds a new string.
 */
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

std::string ToLineFeeds(std::string_view memo) {
  std::string out;
  out.reserve(memo.size());
  for (size_t k = 0; k < memo.size(); ++k) {
    // Only the CR of a pair is dropped: "a\r\nb" becomes "a\nb", and a lone CR stays.
    if (memo[k] == '\r' && k + 1 < memo.size() && memo[k + 1] == '\n') continue;
    out.push_back(memo[k]);
  }
  return out;
}

}  // namespace msg
