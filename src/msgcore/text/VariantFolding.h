#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace msg {

class ReadingConversion;

// Which characters a search takes for one another: the ASCII letters in either case
// and, made from a reading conversion, each simplified character with its traditional
// forms (后 後, 发 發 髮, 着 著, 于 於), as the conversion's own tables pair them when
// they convert a character alone. Pairs are joined into classes, each folded to one of
// its characters; a pair whose characters take UTF-8 sequences of different lengths is
// left apart, so that a folded text has its bytes where the text has them.
//
// Made once, then only read: any number of threads may fold with one.
class VariantFolding {
 public:
  // The letters alone.
  VariantFolding();
  explicit VariantFolding(const ReadingConversion& reading);
  // One folding of the letters alone, for whoever has no reading conversion.
  static const VariantFolding& LettersOnly();

  // The character that stands for c's class (c itself when it has none).
  char32_t Fold(char32_t c) const {
    if (c < kBmp) return bmp_[c];
    const auto found = beyond_.find(c);
    return found == beyond_.end() ? c : found->second;
  }
  // `text`, well-formed UTF-8, with every character folded, appended to `out`; the same
  // length as `text`. A byte that starts no well-formed sequence is kept as it is.
  void AppendFolded(std::string_view text, std::string& out) const;
  std::string Folded(std::string_view text) const;

  // Whether it folds more than the letters' case.
  bool FoldsVariants() const { return variants_; }

 private:
  static constexpr size_t kBmp = 0x10000;
  std::vector<char32_t> bmp_;
  std::unordered_map<char32_t, char32_t> beyond_;
  bool variants_ = false;
};

}  // namespace msg
