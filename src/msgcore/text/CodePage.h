#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "msgcore/text/CharacterCode.h"

// The two code pages that the texts use, compiled in (resources/codepages.bin, made by
// tools/codepages from the code pages' public Windows tables): 936 (GBK), the display
// code, and 950 (Big5), the game's code. Decoding reads a byte or a pair of bytes;
// encoding is exact: a character has a code only where that code decodes back to it,
// and nothing is ever replaced by a look-alike. Every lookup is one or two array reads.
namespace msg {

class CodePage {
 public:
  static const CodePage& Display();  // code page 936
  static const CodePage& Game();     // code page 950

  // What a pair decodes to when neither byte may stand for a character: a lead byte
  // followed by a second byte that the pair's row leaves empty.
  static constexpr char32_t kNoCharacter = 0xFFFD;
  // What Encode answers for a character that is left out of the bytes rather than
  // refused: a default-ignorable one (soft hyphen, zero-width space, variation
  // selectors, byte-order mark...) that the code page cannot hold.
  static constexpr uint16_t kLeftOut = 0xFFFF;

  // Both code pages begin a pair with 81 to FE, as the display code does; every other
  // byte stands alone.
  static bool IsLead(unsigned char b) { return IsLeadByte(b, TextCode::Display); }

  // The character of a byte that stands alone (not IsLead): below 0x80 the ASCII
  // character itself, else the code page's character for it.
  char32_t Single(unsigned char b) const { return b < 0x80 ? b : decode_[b]; }

  // For a lead byte `lead` (IsLead) and the byte after it: the pair's character;
  // kNoCharacter when `second` is a second byte (40-7E, 80-FE) but the pair is no
  // character, so that both bytes read as one replacement; 0 when `second` cannot be
  // a second byte, so that the lead byte reads as a replacement alone and `second`
  // as itself. No pair decodes to U+0000 or to U+FFFD itself.
  char32_t Pair(unsigned char lead, unsigned char second) const {
    return decode_[256 * (lead - 0x80) + second];
  }

  // The text `bytes` in UTF-8: every byte sequence that is no character of the code
  // page becomes U+FFFD (a lead byte at the end, a lead byte before a byte that cannot
  // be a second byte, a pair that is no character); `replaced`, when given, receives
  // how many did.
  std::string ToUtf8(std::string_view bytes, size_t* replaced = nullptr) const;

  // The code of `c`, first byte + 256 * second byte (a code below 0x100 is one byte),
  // when the code page holds `c` exactly; kLeftOut for a character left out; 0 when
  // it has no code. Characters below U+0080 are their own byte.
  uint16_t Encode(char32_t c) const {
    if (c < 0x80) return static_cast<uint16_t>(c);
    if (c > 0x10FFFF) return 0;
    return pages_[256 * size_t{index_[c >> 8]} + (c & 0xFF)];
  }

 private:
  explicit CodePage(const uint16_t* section);

  const uint16_t* decode_;  // 127 rows of 256: single bytes, then leads 0x81..0xFE
  const uint16_t* index_;   // 0x1100 page numbers, one per 256 code points
  const uint16_t* pages_;   // 256 codes per page
};

}  // namespace msg
