#include "msgcore/DisplayText.h"

#include <unicode/ucnv.h>
#include <unicode/ucnv_cb.h>
#include <unicode/ucnv_err.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "msgcore/IcuConverter.h"
#include "msgcore/MsgError.h"
#include "msgcore/Utf8.h"

namespace msg {
namespace {

// ICU's name for code page 936 as Windows has it (GBK with the euro sign at 0x80).
constexpr const char* kDisplayCodePage = "windows-936";

// One converter per thread, opened on first use: opening one costs more than
// converting a character, and Show converts one character at a time.
UConverter* DisplayConverter() {
  thread_local Converter converter = OpenConverter(kDisplayCodePage);
  ucnv_reset(converter.get());
  return converter.get();
}

void AppendUtf16(std::vector<UChar>& out, int32_t c) {
  if (c < 0x10000) {
    out.push_back(static_cast<UChar>(c));
  } else {
    out.push_back(static_cast<UChar>(0xD7C0 + (c >> 10)));
    out.push_back(static_cast<UChar>(0xDC00 | (c & 0x3FF)));
  }
}

// GBK bytes of UTF-16 text through `converter`; false when a character has none.
bool FromUnicode(UConverter* converter, const std::vector<UChar>& text, std::string& gbk) {
  UErrorCode status = U_ZERO_ERROR;
  ucnv_reset(converter);
  ucnv_setFromUCallBack(converter, UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
  // GBK takes at most two bytes for each UTF-16 unit.
  gbk.resize(2 * text.size() + 1);
  const int32_t length = ucnv_fromUChars(converter, gbk.data(), static_cast<int32_t>(gbk.size()),
                                         text.data(), static_cast<int32_t>(text.size()), &status);
  if (U_FAILURE(status)) return false;
  gbk.resize(static_cast<size_t>(length));
  return true;
}

struct ReplacementCount {
  size_t* count;
};

// Writes U+FFFD for every byte sequence that is no GBK character, and counts them.
void SubstituteAndCount(const void* context, UConverterToUnicodeArgs* args, const char*, int32_t,
                        UConverterCallbackReason reason, UErrorCode* status) {
  if (reason != UCNV_UNASSIGNED && reason != UCNV_ILLEGAL && reason != UCNV_IRREGULAR) return;
  static constexpr UChar kReplacement = 0xFFFD;
  *status = U_ZERO_ERROR;
  ucnv_cbToUWriteUChars(args, &kReplacement, 1, 0, status);
  ++*static_cast<const ReplacementCount*>(context)->count;
}

// The table behind ShownCharacterOfPair, indexed by first byte - 0x80 and second byte.
// Only first bytes 81..FE with second bytes 40..FE (GBK's two-byte range) go through
// the one conversion; every other code stays kShownUnknown.
struct PairTable {
  std::vector<char32_t> shown;

  static size_t Index(uint16_t code) {
    return size_t{code & 0xFFu} - 0x80 + 128 * (size_t{code} >> 8);
  }

  PairTable() : shown(128 * 256, kShownUnknown) {
    std::vector<char> bytes;
    std::vector<uint16_t> codes;
    for (unsigned first = 0x81; first <= 0xFE; ++first) {
      for (unsigned second = 0x40; second <= 0xFE; ++second) {
        bytes.push_back(static_cast<char>(first));
        bytes.push_back(static_cast<char>(second));
        codes.push_back(static_cast<uint16_t>(first | (second << 8)));
      }
    }
    UConverter* converter = DisplayConverter();
    size_t replaced = 0;
    ReplacementCount context{&replaced};
    UErrorCode status = U_ZERO_ERROR;
    ucnv_setToUCallBack(converter, SubstituteAndCount, &context, nullptr, nullptr, &status);
    std::vector<UChar> units(bytes.size() + 1);
    std::vector<int32_t> offsets(units.size());
    UChar* target = units.data();
    const char* source = bytes.data();
    ucnv_toUnicode(converter, &target, units.data() + units.size(), &source,
                   bytes.data() + bytes.size(), offsets.data(), true, &status);
    if (U_FAILURE(status)) return;  // every code stays unknown: each converts alone
    const size_t count = static_cast<size_t>(target - units.data());
    // Units of one code all carry its offset; a code whose bytes converted as more
    // than one sequence, or merged with the next code's, is left unknown.
    size_t u = 0;
    for (size_t k = 0; k < codes.size(); ++k) {
      const auto at = static_cast<int32_t>(2 * k);
      size_t end = u;
      while (end < count && offsets[end] >= at && offsets[end] < at + 2) ++end;
      const size_t n = end - u;
      const bool whole = n >= 1 && std::all_of(offsets.begin() + static_cast<ptrdiff_t>(u),
                                               offsets.begin() + static_cast<ptrdiff_t>(end),
                                               [&](int32_t o) { return o == at; });
      char32_t c = kShownUnknown;
      if (whole && n == 1) {
        c = units[u];
      } else if (whole && n == 2 && U16_IS_LEAD(units[u]) && U16_IS_TRAIL(units[u + 1])) {
        c = static_cast<char32_t>(U16_GET_SUPPLEMENTARY(units[u], units[u + 1]));
      }
      if (c != kShownUnknown) {
        // The substitution's U+FFFD is what GbkToUtf8 counts as replaced; GBK itself
        // has no code for U+FFFD.
        if (c == 0xFFFD || c < 0x20 || (c >= 0x7F && c < 0xA0) || U16_IS_SURROGATE(c)) {
          c = kShownNothing;
        }
      }
      shown[Index(codes[k])] = c;
      u = end;
    }
  }
};

}  // namespace

char32_t ShownCharacterOfPair(uint16_t code) {
  static const PairTable table;
  if ((code & 0xFF) < 0x80) return kShownUnknown;
  return table.shown[PairTable::Index(code)];
}

std::string Utf8ToGbk(std::string_view utf8) {
  std::vector<UChar> text;
  text.reserve(utf8.size());
  std::vector<int32_t> codePoints;  // kept for naming a character that fails
  codePoints.reserve(utf8.size());
  for (size_t i = 0; i < utf8.size();) {
    const size_t position = codePoints.size() + 1;
    const int32_t c = NextCodePoint(utf8, i);
    if (c < 0) {
      throw MsgError(ErrorKind::NotUtf8,
                     ErrorDetails().Position(position).Offset(static_cast<uint8_t>(utf8[i])));
    }
    if (c == 0) throw MsgError(ErrorKind::ZeroCharacter, ErrorDetails().Position(position));
    codePoints.push_back(c);
    AppendUtf16(text, c);
  }

  UConverter* converter = DisplayConverter();
  std::string gbk;
  if (FromUnicode(converter, text, gbk)) return gbk;
  // Find the first character that has no code, one at a time.
  for (size_t k = 0; k < codePoints.size(); ++k) {
    std::vector<UChar> one;
    AppendUtf16(one, codePoints[k]);
    std::string ignored;
    if (!FromUnicode(converter, one, ignored)) {
      std::string shown;
      AppendUtf8(shown, static_cast<char32_t>(codePoints[k]));
      throw MsgError(ErrorKind::NoGbkCode, ErrorDetails().Position(k + 1).Text(shown).CodePoint(
                                               static_cast<uint32_t>(codePoints[k])));
    }
  }
  throw MsgError(ErrorKind::NotGbkConvertible);
}

std::string GbkToUtf8(std::string_view gbk, size_t* replaced) {
  size_t count = 0;
  ReplacementCount context{&count};
  UConverter* converter = DisplayConverter();
  UErrorCode status = U_ZERO_ERROR;
  // The callback's context lives in this frame; every conversion to Unicode sets it anew.
  ucnv_setToUCallBack(converter, SubstituteAndCount, &context, nullptr, nullptr, &status);

  // Each byte gives at most one UTF-16 unit.
  std::vector<UChar> text(gbk.size() + 1);
  const int32_t units = ucnv_toUChars(converter, text.data(), static_cast<int32_t>(text.size()),
                                      gbk.data(), static_cast<int32_t>(gbk.size()), &status);
  if (U_FAILURE(status)) {
    throw MsgError(ErrorKind::GbkConversionFailed, ErrorDetails().Text(u_errorName(status)));
  }
  std::string utf8(3 * static_cast<size_t>(units) + 1, '\0');
  int32_t length = 0;
  u_strToUTF8(utf8.data(), static_cast<int32_t>(utf8.size()), &length, text.data(), units, &status);
  if (U_FAILURE(status)) {
    throw MsgError(ErrorKind::GbkConversionFailed, ErrorDetails().Text(u_errorName(status)));
  }
  utf8.resize(static_cast<size_t>(length));
  if (replaced != nullptr) *replaced = count;
  return utf8;
}

}  // namespace msg
