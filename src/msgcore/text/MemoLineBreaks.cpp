/*
 * Turns a text's lone CRs and LFs into the memo's CR LF, reduces CR LF to LF, and compares texts
 * whatever their breaks. Both copying forms of the first conversion rest on the view form, which
 * writes its buffer only once a lone break turns up.
 */
#include "msgcore/text/MemoLineBreaks.h"

#include "msgcore/text/ByteScan.h"

namespace msg {

std::string ToMemoLineBreaks(std::string_view text) {
  std::string out;
  ToMemoLineBreaks(text, out);
  return out;
}

void ToMemoLineBreaks(std::string_view text, std::string& out) {
  out.clear();
  // Equal data pointers mean nothing was written to `out`, so the text still has to be copied.
  if (ToMemoLineBreaksView(text, out).data() == text.data()) out.assign(text);
}

std::string_view ToMemoLineBreaksView(std::string_view text, std::string& out) {
  size_t done = 0;
  bool any = false;
  ForEachLoneLineBreak(
      text.size(), [&](size_t k) { return text[k]; },
      [&](size_t k) {
        if (!any) {
          out.clear();
          out.reserve(text.size() + text.size() / 16);
          any = true;
        }
        // Copies the run since the last lone break, pairs included: "a\r\nb\nc" first stops at 4
        // and takes "a\r\nb" whole.
        out.append(text.substr(done, k - done));
        out += "\r\n";
        done = k + 1;
      },
      // Below 0x0E: CR and LF among them.
      [&](size_t k) { return FindByteBelow(text, k, 0x0E); });
  if (!any) return text;
  out.append(text.substr(done));
  return out;
}

std::string ToLineFeeds(std::string_view memo) {
  std::string out;
  out.reserve(memo.size());
  for (size_t k = 0; k < memo.size(); ++k) {
    // Only the CR goes; the next round copies its LF.
    if (memo[k] == '\r' && k + 1 < memo.size() && memo[k + 1] == '\n') continue;
    out.push_back(memo[k]);
  }
  return out;
}

bool SameLines(std::string_view a, std::string_view b) {
  // Skips the break at `k` of `s`, if one starts there.
  const auto skipBreak = [](std::string_view s, size_t& k) {
    if (k == s.size() || (s[k] != '\r' && s[k] != '\n')) return false;
    k += s[k] == '\r' && k + 1 < s.size() && s[k + 1] == '\n' ? size_t{2} : size_t{1};
    return true;
  };
  size_t i = 0, j = 0;
  while (i < a.size() || j < b.size()) {
    const bool breakA = skipBreak(a, i);
    const bool breakB = skipBreak(b, j);
    // A break must face a break, so "a" and "a\n" differ.
    if (breakA != breakB) return false;
    if (breakA) continue;
    if (i == a.size() || j == b.size() || a[i] != b[j]) return false;
    ++i;
    ++j;
  }
  return true;
}

}  // namespace msg
