/*
 * Converts text between UTF-8 and GBK through the one shared display code page. Utf8ToGbk walks
 * its input character by character and throws where it cannot convert, while GbkToUtf8 leaves the
 * walk to the code page, which substitutes U+FFFD. ShownCharacterOfPair looks a single pair up in
 * the same tables.
 */
#include "msgcore/text/DisplayText.h"

#include <optional>

#include "msgcore/error/MsgError.h"
#include "msgcore/text/CodePage.h"
#include "msgcore/text/Utf8.h"

namespace msg {
namespace {

bool IsControl(char32_t c) { return c < 0x20 || (c >= 0x7F && c < 0xA0); }

}  // namespace

char32_t ShownCharacterOfPair(uint16_t code) {
  const auto first = static_cast<unsigned char>(code & 0xFF);
  const auto second = static_cast<unsigned char>(code >> 8);
  if (!CodePage::IsLead(first)) return kShownUnknown;
  const char32_t c = CodePage::Display().Pair(first, second);
  if (c == 0) return kShownUnknown;  // the lead byte stands alone: convert alone
  if (c == CodePage::kNoCharacter || IsControl(c)) return kShownNothing;
  return c;
}

std::string Utf8ToGbk(std::string_view utf8) {
  const CodePage& page = CodePage::Display();
  std::string gbk;
  // One reservation is enough: a character beyond ASCII takes at least two bytes in UTF-8 and at
  // most two in GBK.
  gbk.reserve(utf8.size());
  // A character with no code is named only once the whole text is known to be UTF-8
  // with no zero character: those refusals come first, wherever they stand.
  std::optional<MsgError> noCode;
  size_t position = 0;
  for (size_t i = 0; i < utf8.size();) {
    ++position;
    const auto b = static_cast<unsigned char>(utf8[i]);
    // A zero byte must miss this quick path to reach the ZeroCharacter refusal below.
    if (b != 0 && b < 0x80) {
      gbk.push_back(static_cast<char>(b));
      ++i;
      continue;
    }
    const int32_t c = NextCodePoint(utf8, i);
    if (c < 0) {
      throw MsgError(ErrorKind::NotUtf8,
                     ErrorDetails().Position(position).Offset(static_cast<uint8_t>(utf8[i])));
    }
    if (c == 0) throw MsgError(ErrorKind::ZeroCharacter, ErrorDetails().Position(position));
    // The output is already lost here; the loop goes on only to find a refusal that outranks
    // NoGbkCode.
    if (noCode) continue;
    const uint16_t found = page.Encode(static_cast<char32_t>(c));
    if (found == CodePage::kLeftOut) continue;
    if (found == 0) {
      std::string shown;
      AppendUtf8(shown, static_cast<char32_t>(c));
      noCode.emplace(ErrorKind::NoGbkCode, ErrorDetails().Position(position).Text(shown).CodePoint(
                                               static_cast<uint32_t>(c)));
      continue;
    }
    // Low byte first: 0xA1B0 is written as B0 A1.
    gbk.push_back(static_cast<char>(found & 0xFF));
    if ((found >> 8) != 0) gbk.push_back(static_cast<char>(found >> 8));
  }
  if (noCode) throw *noCode;
  return gbk;
}

std::string GbkToUtf8(std::string_view gbk, size_t* replaced) {
  return CodePage::Display().ToUtf8(gbk, replaced);
}

}  // namespace msg
