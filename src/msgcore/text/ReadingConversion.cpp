// The reading mode's conversions, applied: each step's character table and phrases.
#include <algorithm>

#include "msgcore/text/CodePage.h"
#include "msgcore/text/ReadingConversion.h"
#include "msgcore/text/ReadingConversionStep.h"

namespace msg {
namespace {

// Whether the game's texts can hold `c`: Big5 has it as a pair (its single bytes 80
// and FF are no characters of the game's), or it is ASCII.
bool HeldByBig5(char32_t c) {
  if (c < 0x80) return true;
  const uint16_t code = CodePage::Game().Encode(c);
  return code > 0xFF && code != CodePage::kLeftOut;
}

}  // namespace

void ReadingConversion::Step::Convert(std::vector<char32_t>& text) const {
  const size_t n = text.size();
  for (size_t i = 0; i < n;) {
    const char32_t c = text[i];
    size_t len = c < Step::kBmp ? std::min<size_t>(longest[c], n - i) : 0;
    for (; len >= 2; --len) {
      const auto found = phrases.find(std::u32string_view(text.data() + i, len));
      if (found == phrases.end()) continue;
      if (found->second.size() == len) {
        std::copy(found->second.begin(), found->second.end(),
                  text.begin() + static_cast<std::ptrdiff_t>(i));
      } else {
        // Another length would move every character after it away from its game
        // bytes: the phrase's characters are read alone.
        for (size_t k = i; k < i + len; ++k) text[k] = Alone(text[k]);
      }
      i += len;
      break;
    }
    if (len < 2) {
      text[i] = Alone(c);
      ++i;
    }
  }
}

ReadingConversion::~ReadingConversion() = default;
ReadingConversion::ReadingConversion(ReadingConversion&&) noexcept = default;
ReadingConversion& ReadingConversion::operator=(ReadingConversion&&) noexcept = default;

void ReadingConversion::ToSimplified(std::vector<char32_t>& text) const {
  for (const auto& step : toSimplified_) step->Convert(text);
}

void ReadingConversion::ToTraditional(std::vector<char32_t>& text) const {
  const std::vector<char32_t> typed = text;
  for (const auto& step : toTraditional_) step->Convert(text);
  // A phrase may leave a character in a form that Big5 lacks (马 of 北马里亚纳 stays
  // 马); the character's own form is then the better guess (馬).
  for (size_t i = 0; i < text.size(); ++i) {
    if (HeldByBig5(text[i])) continue;
    char32_t c = typed[i];
    for (const auto& step : toTraditional_) c = step->Alone(c);
    if (HeldByBig5(c)) text[i] = c;
  }
}

}  // namespace msg
