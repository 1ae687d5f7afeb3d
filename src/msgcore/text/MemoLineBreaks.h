#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace msg {

// The memo's line-break rule: it keeps its lines separated by CR LF, so each CR or LF
// that is not part of a CR LF pair shows as CR LF. For a sequence of `count`
// characters, where at(k) gives the k-th ('\r', '\n' or anything else), calls
// lone(k) for each CR or LF that the memo turns into CR LF.
// next(k), where given, is the first index from k on that may hold a CR or LF (count if
// none): the characters it skips play no part in the rule.
template <typename At, typename Lone, typename Next>
void ForEachLoneLineBreak(size_t count, At at, Lone lone, Next next) {
  for (size_t k = next(0); k < count; k = next(k + 1)) {
    const char c = at(k);
    if (c == '\r' && k + 1 < count && at(k + 1) == '\n') {
      ++k;
    } else if (c == '\r' || c == '\n') {
      lone(k);
    }
  }
}

template <typename At, typename Lone>
void ForEachLoneLineBreak(size_t count, At at, Lone lone) {
  ForEachLoneLineBreak(count, at, lone, [](size_t k) { return k; });
}

// A text as the memo holds it once it is set: the rule above on its bytes.
std::string ToMemoLineBreaks(std::string_view text);
// The same into `out`, whose buffer is reused: for many texts in turn.
void ToMemoLineBreaks(std::string_view text, std::string& out);
// The same without a copy where nothing changes: `text` itself when it holds no lone
// line break, else the text made in `out`.
std::string_view ToMemoLineBreaksView(std::string_view text, std::string& out);

// A memo's text with each CR LF as one LF: the lines of an exchange file. Given back
// to ToMemoLineBreaks it is the memo's text again.
std::string ToLineFeeds(std::string_view memo);

// Whether `a` and `b` hold the same lines, whatever their line breaks: CR LF, a lone
// CR and a lone LF are each one break.
bool SameLines(std::string_view a, std::string_view b);

}  // namespace msg
