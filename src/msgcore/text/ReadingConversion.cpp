// The reading mode's conversions, applied: each step's character table and phrases.
#include <algorithm>

#include "msgcore/text/ReadingConversion.h"
#include "msgcore/text/ReadingConversionStep.h"

namespace msg {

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
  for (const auto& step : toTraditional_) step->Convert(text);
}

}  // namespace msg
