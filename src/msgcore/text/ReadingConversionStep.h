#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "msgcore/text/OpenCcConfiguration.h"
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

  // One bit per hash of a phrase's first two characters (PairHash's top bits, from
  // pairShift on): a clear bit says no phrase starts with that pair, which most places
  // of a text are, without a lookup. About sixteen bits for each phrase.
  std::vector<uint64_t> pairs;
  unsigned pairShift = 32;
  bool MayStartPhrase(char32_t first, char32_t second) const {
    const size_t bit = PairHash(first, second) >> pairShift;
    return (pairs[bit / 64] >> (bit % 64) & 1) != 0;
  }

  char32_t Alone(char32_t c) const {
    if (c < kBmp) return alone[c];
    const auto found = aloneBeyond.find(c);
    return found == aloneBeyond.end() ? c : found->second;
  }
  // One move at text[i]: the longest phrase there, else the character alone.
  size_t ConvertAt(char32_t* text, size_t n, size_t i) const;
  void Convert(std::vector<char32_t>& text) const;
};

// One direction: the configuration read at construction, the steps made from its
// dictionaries on first use.
struct ReadingConversion::Direction {
  std::string configuration;  // its path, as failures name it
  std::string folder;         // where its dictionaries are, and nowhere else
  std::vector<OpenCcConversion> chain;
  // Set once the steps are made, under `loading`. Not std::call_once: where the C++
  // library builds it on pthread_once (MinGW-w64), a load that throws leaves the flag
  // held and the next use waits for ever.
  std::atomic<bool> loaded{false};
  std::mutex loading;
  std::vector<std::unique_ptr<Step>> steps;
  std::vector<Shown> shown;  // the reading direction's ShownAlone table, where `steps` is one
};

// The configuration `name` of `folder`, read and its dictionaries found (not loaded);
// throws as ReadingConversion's constructor does.
std::unique_ptr<ReadingConversion::Direction> ReadDirection(const std::string& folder,
                                                            const std::string& name);
// The steps of `direction`'s chain, each from its dictionaries; throws MsgError
// ReadingDataMissing naming the dictionary that does not load.
std::vector<std::unique_ptr<ReadingConversion::Step>> LoadSteps(
    const ReadingConversion::Direction& direction);

}  // namespace msg
