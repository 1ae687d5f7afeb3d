#include "msgcore/CodePage.h"

#include <bit>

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

}  // namespace msg
