#include "msgcore/text/MemoLineBreaks.h"

#include <cstdint>
#include <cstring>

namespace msg {

namespace {

// The first index from k on whose byte is below 0x0E (CR and LF among them), eight
// bytes at a time; text.size() if none.
size_t NextLowByte(std::string_view text, size_t k) {
  constexpr uint64_t kOnes = 0x0101010101010101, kHigh = 0x8080808080808080;
  for (; k + 8 <= text.size(); k += 8) {
    uint64_t v;
    std::memcpy(&v, text.data() + k, sizeof v);
    if (((v - kOnes * 0x0E) & ~v & kHigh) != 0) break;
  }
  while (k < text.size() && static_cast<unsigned char>(text[k]) >= 0x0E) ++k;
  return k;
}

}  // namespace

std::string ToMemoLineBreaks(std::string_view text) {
  std::string out;
  ToMemoLineBreaks(text, out);
  return out;
}

void ToMemoLineBreaks(std::string_view text, std::string& out) {
  out.clear();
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
        out.append(text.substr(done, k - done));
        out += "\r\n";
        done = k + 1;
      },
      [&](size_t k) { return NextLowByte(text, k); });
  if (!any) return text;
  out.append(text.substr(done));
  return out;
}

std::string ToLineFeeds(std::string_view memo) {
  std::string out;
  out.reserve(memo.size());
  for (size_t k = 0; k < memo.size(); ++k) {
    if (memo[k] == '\r' && k + 1 < memo.size() && memo[k + 1] == '\n') continue;
    out.push_back(memo[k]);
  }
  return out;
}

}  // namespace msg
