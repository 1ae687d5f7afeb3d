#include "msgcore/text/VariantFolding.h"

#include <numeric>

#include "msgcore/text/ReadingConversion.h"
#include "msgcore/text/Utf8.h"

namespace msg {
namespace {

// Past the BMP, Chinese characters stand in planes 2 and 3 (extensions B to H).
constexpr char32_t kLastIdeograph = 0x323AF;

size_t Utf8Length(char32_t c) { return c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4; }

bool IsSurrogate(char32_t c) { return c >= 0xD800 && c <= 0xDFFF; }

// Classes of characters joined pair by pair; each class is named by its smallest
// member, so that the folding does not depend on the order of the pairs.
class Classes {
 public:
  explicit Classes(size_t size) : parent_(size) {
    std::iota(parent_.begin(), parent_.end(), char32_t{0});
  }
  char32_t Find(char32_t c) {
    while (parent_[c] != c) c = parent_[c] = parent_[parent_[c]];
    return c;
  }
  void Join(char32_t a, char32_t b) {
    a = Find(a);
    b = Find(b);
    if (a < b) parent_[b] = a;
    if (b < a) parent_[a] = b;
  }

 private:
  std::vector<char32_t> parent_;
};

}  // namespace

VariantFolding::VariantFolding() : bmp_(kBmp) {
  std::iota(bmp_.begin(), bmp_.end(), char32_t{0});
  for (char32_t c = 'A'; c <= 'Z'; ++c) bmp_[c] = c + ('a' - 'A');
}

const VariantFolding& VariantFolding::LettersOnly() {
  static const VariantFolding letters;
  return letters;
}

VariantFolding::VariantFolding(const ReadingConversion& reading) : VariantFolding() {
  Classes classes(kLastIdeograph + 1);
  std::vector<char32_t> one(1);
  // Each character as the conversion converts it alone, both ways: the traditional
  // forms that become one simplified character, and the one a simplified character
  // is saved as (着 to 著, which the other way keeps apart from 著's own class).
  for (char32_t c = 0x80; c <= kLastIdeograph; ++c) {
    if (IsSurrogate(c)) continue;
    for (const bool simplified : {true, false}) {
      one.assign(1, c);
      if (simplified) {
        reading.ToSimplified(one);
      } else {
        reading.ToTraditional(one);
      }
      const char32_t to = one.size() == 1 ? one[0] : c;
      if (to == c || to > kLastIdeograph || Utf8Length(to) != Utf8Length(c)) continue;
      classes.Join(c, to);
    }
  }
  for (char32_t c = 0x80; c <= kLastIdeograph; ++c) {
    const char32_t to = classes.Find(c);
    if (to == c) continue;
    variants_ = true;
    if (c < kBmp) {
      bmp_[c] = to;
    } else {
      beyond_.emplace(c, to);
    }
  }
}

void VariantFolding::AppendFolded(std::string_view text, std::string& out) const {
  const size_t start = out.size();
  out.resize(start + text.size());
  char* to = out.data() + start;
  for (size_t i = 0; i < text.size();) {
    const auto b = static_cast<unsigned char>(text[i]);
    if (b < 0x80) {
      *to++ = static_cast<char>(bmp_[b]);
      ++i;
      continue;
    }
    const int32_t c = NextCodePoint(text, i);
    if (c < 0) {
      *to++ = text[i++];
      continue;
    }
    to = PutUtf8(to, Fold(static_cast<char32_t>(c)));
  }
}

std::string VariantFolding::Folded(std::string_view text) const {
  std::string out;
  AppendFolded(text, out);
  return out;
}

}  // namespace msg
