// The reading mode's conversions, applied: each step's character table and phrases.
#include "msgcore/text/ReadingConversion.h"

#include <algorithm>

#include "msgcore/text/CodePage.h"
#include "msgcore/text/ReadingConversionStep.h"
#include "msgcore/text/Utf8.h"

namespace msg {
namespace {

// Whether the game's texts can hold `c`: Big5 has it as a pair (its single bytes 80
// and FF are no characters of the game's), or it is ASCII.
bool HeldByBig5(char32_t c) {
  if (c < 0x80) return true;
  const uint16_t code = CodePage::Game().Encode(c);
  return code > 0xFF && code != CodePage::kLeftOut;
}

// ShownAlone's table for the one step `step`.
std::vector<ReadingConversion::Shown> ShownTable(const ReadingConversion::Step& step) {
  std::vector<ReadingConversion::Shown> shown(size_t{1} << 16, ReadingConversion::Shown{});
  for (size_t code = 1; code < shown.size(); ++code) {
    const char32_t c = code < 0x80 ? static_cast<char32_t>(code)
                       : code < 0x100
                           ? 0
                           : ReadingConversion::GameCharacter(static_cast<uint16_t>(code));
    if (c == 0) continue;
    ReadingConversion::Shown& entry = shown[code];
    char bytes[4];
    const size_t length = static_cast<size_t>(PutUtf8(bytes, step.Alone(c)) - bytes);
    const bool inWalk = (c < ReadingConversion::Step::kBmp && step.longest[c] != 0) || length > 3;
    if (length <= 3) std::copy_n(bytes, length, entry.utf8);
    entry.info = static_cast<uint8_t>(length | (inWalk ? ReadingConversion::Shown::kInWalk : 0));
  }
  return shown;
}

}  // namespace

size_t ReadingConversion::Step::ConvertAt(char32_t* text, size_t n, size_t i) const {
  const char32_t c = text[i];
  size_t len = c < kBmp ? std::min<size_t>(longest[c], n - i) : 0;
  if (len >= 2 && !MayStartPhrase(c, text[i + 1])) len = 0;
  for (; len >= 2; --len) {
    const auto found = phrases.find(std::u32string_view(text + i, len));
    if (found == phrases.end()) continue;
    if (found->second.size() == len) {
      std::copy(found->second.begin(), found->second.end(), text + i);
    } else {
      // Another length would move every character after it away from its game
      // bytes: the phrase's characters are read alone.
      for (size_t k = i; k < i + len; ++k) text[k] = Alone(text[k]);
    }
    return i + len;
  }
  text[i] = Alone(c);
  return i + 1;
}

void ReadingConversion::Step::Convert(std::vector<char32_t>& text) const {
  for (size_t i = 0; i < text.size();) i = ConvertAt(text.data(), text.size(), i);
}

ReadingConversion::~ReadingConversion() = default;
ReadingConversion::ReadingConversion(ReadingConversion&&) noexcept = default;
ReadingConversion& ReadingConversion::operator=(ReadingConversion&&) noexcept = default;

// A load that throws leaves the direction unloaded: the next use tries again, and
// throws again.
const ReadingConversion::Direction& ReadingConversion::Simplified() const {
  Direction& d = *toSimplified_;
  if (d.loaded.load(std::memory_order_acquire)) return d;
  const std::lock_guard<std::mutex> lock(d.loading);
  if (!d.loaded.load(std::memory_order_relaxed)) {
    std::vector<std::unique_ptr<Step>> steps = LoadSteps(d);
    if (steps.size() == 1) {
      d.shown = ShownTable(*steps[0]);
      pairBits_ = steps[0]->pairs.data();
      pairShift_ = steps[0]->pairShift;
    }
    d.steps = std::move(steps);
    d.loaded.store(true, std::memory_order_release);
  }
  return d;
}

const ReadingConversion::Direction& ReadingConversion::Traditional() const {
  Direction& d = *toTraditional_;
  if (d.loaded.load(std::memory_order_acquire)) return d;
  const std::lock_guard<std::mutex> lock(d.loading);
  if (!d.loaded.load(std::memory_order_relaxed)) {
    d.steps = LoadSteps(d);
    d.loaded.store(true, std::memory_order_release);
  }
  return d;
}

void ReadingConversion::ToSimplified(std::vector<char32_t>& text) const {
  for (const auto& step : Simplified().steps) step->Convert(text);
}

void ReadingConversion::ToTraditional(std::vector<char32_t>& text) const {
  const Direction& d = Traditional();
  const std::vector<char32_t> typed = text;
  for (const auto& step : d.steps) step->Convert(text);
  // A phrase may leave a character in a form that Big5 lacks (马 of 北马里亚纳 stays
  // 马); the character's own form is then the better guess (馬).
  for (size_t i = 0; i < text.size(); ++i) {
    if (HeldByBig5(text[i])) continue;
    char32_t c = typed[i];
    for (const auto& step : d.steps) c = step->Alone(c);
    if (HeldByBig5(c)) text[i] = c;
  }
}

const ReadingConversion::Shown* ReadingConversion::ShownAlone() const {
  const Direction& d = Simplified();
  return d.shown.empty() ? nullptr : d.shown.data();
}

size_t ReadingConversion::SimplifyMove(char32_t* text, size_t n, size_t i) const {
  return toSimplified_->steps[0]->ConvertAt(text, n, i);
}

size_t ReadingConversion::MoveReach(char32_t c) const {
  const Step& step = *toSimplified_->steps[0];
  return c < Step::kBmp ? std::max<size_t>(step.longest[c], 1) : 1;
}

}  // namespace msg
