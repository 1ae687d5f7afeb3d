#include "msgcore/text/CodePage.h"

#include <bit>

#include "msgcore/text/Utf8.h"

// resources/codepages.bin, read as 16-bit numbers; its layout is described in
// tools/codepages/make_codepages.py. The embedding aligns it to 4 bytes.
extern "C" const uint16_t msg_codepages_begin[];

namespace msg {
namespace {

// The tables are read in place as 16-bit numbers, stored little-endian.
static_assert(std::endian::native == std::endian::little);

// In 16-bit units.
constexpr size_t kFileHeader = 8;     // "MSGCODEP", u32 count, u32 0
constexpr size_t kSectionHeader = 4;  // u32 code page, u32 page count
constexpr size_t kDecodeUnits = 127 * 256;
constexpr size_t kIndexUnits = 0x1100;

constexpr char32_t kReplacement = 0xFFFD;

size_t PageCount(const uint16_t* section) { return section[2] | (size_t{section[3]} << 16); }

const uint16_t* NextSection(const uint16_t* section) {
  return section + kSectionHeader + kDecodeUnits + kIndexUnits + 256 * PageCount(section);
}

}  // namespace

CodePage::CodePage(const uint16_t* section)
    : decode_(section + kSectionHeader),
      index_(decode_ + kDecodeUnits),
      pages_(index_ + kIndexUnits) {}

const CodePage& CodePage::Display() {
  static const CodePage page(msg_codepages_begin + kFileHeader);
  return page;
}

const CodePage& CodePage::Game() {
  static const CodePage page(NextSection(msg_codepages_begin + kFileHeader));
  return page;
}

std::string CodePage::ToUtf8(std::string_view bytes, size_t* replaced) const {
  size_t count = 0;
  // No byte gives more than three bytes of UTF-8 (a single byte such as GBK's euro
  // sign, or a lone lead byte's U+FFFD).
  std::string utf8(3 * bytes.size(), '\0');
  char* out = utf8.data();
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const size_t n = bytes.size();
  for (size_t i = 0; i < n;) {
    const unsigned char b = p[i];
    if (b < 0x80) {
      *out++ = static_cast<char>(b);
      ++i;
      continue;
    }
    char32_t c = 0;
    size_t length = 1;
    if (!IsLead(b)) {
      c = Single(b);
    } else if (i + 1 < n) {
      c = Pair(b, p[i + 1]);
      if (c != 0) length = 2;
    }
    if (c == 0 || c == kReplacement) {
      c = kReplacement;
      ++count;
    }
    out = PutUtf8(out, c);
    i += length;
  }
  utf8.resize(static_cast<size_t>(out - utf8.data()));
  if (replaced != nullptr) *replaced = count;
  return utf8;
}

}  // namespace msg
