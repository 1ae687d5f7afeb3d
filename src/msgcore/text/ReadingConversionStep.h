#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "msgcore/text/ReadingConversion.h"

// One step of a reading conversion, as the loader makes it from a dictionary of OpenCC's
// and the conversion applies it. Apart from the loader, nothing here knows OpenCC, so a
// program that never loads a conversion links no OpenCC.
namespace msg {

struct ReadingConversion::Step {
  static constexpr size_t kBmp = 0x10000;

  struct Hash {
    using is_transparent = void;
    size_t operator()(std::u32string_view s) const { return std::hash<std::u32string_view>{}(s); }
  };

  std::vector<char32_t> alone;  // kBmp entries: what each character becomes by itself
  std::unordered_map<char32_t, char32_t> aloneBeyond;  // the same past U+FFFF
  // For a character that starts a phrase reading otherwise than its characters alone,
  // the length of the longest phrase starting with it; 0 for every other character.
  std::vector<uint8_t> longest;
  // Every phrase starting with such a character, and what it becomes.
  std::unordered_map<std::u32string, std::u32string, Hash, std::equal_to<>> phrases;

  char32_t Alone(char32_t c) const {
    if (c < kBmp) return alone[c];
    const auto found = aloneBeyond.find(c);
    return found == aloneBeyond.end() ? c : found->second;
  }
  void Convert(std::vector<char32_t>& text) const;
};

}  // namespace msg
