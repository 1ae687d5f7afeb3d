// The compiled-in code pages read and write exactly what ICU's windows-936 and
// windows-950 converters did as the programs used them before (substitution counted
// on reading, a stop at the first character without a mapping on writing), over every
// one- and two-byte code, every code point, and the functions built on them.
#include <gtest/gtest.h>
#include <unicode/ucnv.h>
#include <unicode/ucnv_cb.h>
#include <unicode/ucnv_err.h>
#include <unicode/utf16.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "msgcore/error/MsgError.h"
#include "msgcore/text/CharacterCode.h"
#include "msgcore/text/CodePage.h"
#include "msgcore/text/DisplayText.h"
#include "msgcore/text/FullDisplay.h"
#include "msgcore/text/Utf8.h"

namespace {

using msg::CodePage;

// A unique_ptr calls this only for a non-null pointer, so a converter that did not open is not
// closed.
struct Closer {
  void operator()(UConverter* c) const { ucnv_close(c); }
};
using Converter = std::unique_ptr<UConverter, Closer>;

// A failed open is recorded against the running test and the null converter is still returned,
// since ADD_FAILURE does not leave the function.
Converter Open(const char* name) {
  UErrorCode status = U_ZERO_ERROR;
  Converter c(ucnv_open(name, &status));
  if (U_FAILURE(status)) ADD_FAILURE() << name << ": " << u_errorName(status);
  return c;
}

// Writes one U+FFFD for each bad sequence and adds one to the size_t that `context` points to. The
// status arrives holding the error and must be cleared, or ICU stops converting there.
void SubstituteAndCount(const void* context, UConverterToUnicodeArgs* args, const char*, int32_t,
                        UConverterCallbackReason reason, UErrorCode* status) {
  // ICU also calls back on reset and close. Returning here keeps those calls from counting, and
  // from touching a context whose counter may already be out of scope, as the local one in
  // DisplayCode is by the next reset.
  if (reason != UCNV_UNASSIGNED && reason != UCNV_ILLEGAL && reason != UCNV_IRREGULAR) return;
  static constexpr UChar kReplacement = 0xFFFD;
  *status = U_ZERO_ERROR;
  ucnv_cbToUWriteUChars(args, &kReplacement, 1, 0, status);
  ++*static_cast<size_t*>(const_cast<void*>(context));
}

// A code point above FFFF becomes a surrogate pair: U+1F600 gives D83D DE00.
std::vector<UChar> Utf16(char32_t c) {
  if (c < 0x10000) return {static_cast<UChar>(c)};
  return {U16_LEAD(c), U16_TRAIL(c)};
}

// Surrogate pairs are joined before encoding, so that D83D DE00 becomes one four-byte sequence and
// not two of three bytes. A surrogate without its partner is passed on as it is.
std::string Utf8(const std::vector<UChar>& units) {
  std::string out;
  for (size_t i = 0; i < units.size(); ++i) {
    char32_t c = units[i];
    if (U16_IS_LEAD(c) && i + 1 < units.size() && U16_IS_TRAIL(units[i + 1])) {
      c = static_cast<char32_t>(U16_GET_SUPPLEMENTARY(c, units[i + 1]));
      ++i;
    }
    msg::AppendUtf8(out, c);
  }
  return out;
}

// ICU's reading of `bytes`, each bad sequence replaced by one U+FFFD and counted.
std::string IcuToUtf8(UConverter* converter, std::string_view bytes, size_t& replaced) {
  // The callback only adds, so the count has to start from zero here.
  replaced = 0;
  UErrorCode status = U_ZERO_ERROR;
  ucnv_reset(converter);
  ucnv_setToUCallBack(converter, SubstituteAndCount, &replaced, nullptr, nullptr, &status);
  // One unit per input byte is enough for these code pages, and the extra one leaves room for the
  // terminator. Too small a buffer would show as a failed status below.
  std::vector<UChar> units(bytes.size() + 1);
  const int32_t n = ucnv_toUChars(converter, units.data(), static_cast<int32_t>(units.size()),
                                  bytes.data(), static_cast<int32_t>(bytes.size()), &status);
  EXPECT_TRUE(U_SUCCESS(status)) << u_errorName(status);
  units.resize(static_cast<size_t>(n));
  return Utf8(units);
}

// ICU's bytes of `c` with the stop callback; false where it stopped.
bool IcuFromUnicode(UConverter* converter, char32_t c, std::string& bytes) {
  UErrorCode status = U_ZERO_ERROR;
  ucnv_reset(converter);
  ucnv_setFromUCallBack(converter, UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
  const std::vector<UChar> units = Utf16(c);
  char out[8];
  const int32_t n = ucnv_fromUChars(converter, out, sizeof out, units.data(),
                                    static_cast<int32_t>(units.size()), &status);
  if (U_FAILURE(status)) return false;
  // A default-ignorable code point gets here with n = 0, because ICU's stop callback skips those
  // without an error. True with empty `bytes` therefore means "left out", while false leaves
  // `bytes` untouched.
  bytes.assign(out, static_cast<size_t>(n));
  return true;
}

// ICU's one character of `bytes` read with the stop callback; 0 when they are no
// character or more than one (as the full display read Big5 before).
char32_t IcuOneCharacter(UConverter* converter, std::string_view bytes) {
  UErrorCode status = U_ZERO_ERROR;
  ucnv_reset(converter);
  ucnv_setToUCallBack(converter, UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
  UChar units[4];
  const int32_t n =
      ucnv_toUChars(converter, units, 4, bytes.data(), static_cast<int32_t>(bytes.size()), &status);
  if (U_FAILURE(status) || n < 1) return 0;
  if (n == 1) return units[0];
  // Two units are one character only as a surrogate pair; two separate characters fall through to
  // 0.
  if (n == 2 && U16_IS_LEAD(units[0]) && U16_IS_TRAIL(units[1])) {
    return static_cast<char32_t>(U16_GET_SUPPLEMENTARY(units[0], units[1]));
  }
  return 0;
}

std::string Bytes(uint16_t code) {
  std::string out;
  msg::AppendCharacter(out, code);
  return out;
}

// Turns ICU's bytes into the 16-bit form that Bytes takes apart. The text must hold one or two
// bytes, so callers turn away an empty one first; a single byte is its own code.
uint16_t CodeOf(const std::string& bytes) {
  if (bytes.size() == 1) return static_cast<unsigned char>(bytes[0]);
  return msg::CharacterCode(static_cast<unsigned char>(bytes[0]),
                            static_cast<unsigned char>(bytes[1]));
}

// Ties a converter to the code page it is the yardstick for; the page is held by reference, not
// copied.
struct CodePageCase {
  const char* icuName;
  const CodePage& page;
};

std::vector<CodePageCase> BothCodePages() {
  return {{"windows-936", CodePage::Display()}, {"windows-950", CodePage::Game()}};
}

// Each page gets 128 ASCII bytes alone, and 128 higher bytes both alone and with 256 followers:
// 128 + 128 * 257 = 33,024 inputs. After ten failures the inner loop no longer runs, which bounds
// the output.
TEST(CodePageIcu, EveryOneAndTwoByteInputReadsAsBefore) {
  for (const CodePageCase& cp : BothCodePages()) {
    const Converter icu = Open(cp.icuName);
    size_t failures = 0;
    for (unsigned first = 0; first <= 0xFF; ++first) {
      // The byte alone, then followed by every byte (the lead bytes' pairs).
      for (int second = -1; second <= 0xFF && failures < 10; ++second) {
        // A byte below 80 is a whole character in both code pages, so it needs no pairs.
        if (first < 0x80 && second >= 0) break;
        std::string in(1, static_cast<char>(first));
        if (second >= 0) in += static_cast<char>(second);
        size_t icuReplaced = 0;
        size_t ourReplaced = 0;
        const std::string want = IcuToUtf8(icu.get(), in, icuReplaced);
        const std::string got = cp.page.ToUtf8(in, &ourReplaced);
        // The count is compared as well as the text, since a replacement counted twice or not at
        // all leaves the text the same.
        if (got != want || ourReplaced != icuReplaced) {
          ++failures;
          ADD_FAILURE() << cp.icuName << " " << std::hex << first << " " << second;
        }
      }
    }
  }
}

// Long text shows what single pairs cannot: where reading picks up again after a bad sequence. The
// fixed seed gives the same 1,048,576 bytes in each run.
TEST(CodePageIcu, RandomTextReadsAsBefore) {
  std::mt19937 random(15);
  std::string text(1 << 20, '\0');
  // A third of the bytes are forced below 80 and half of the rest land there by chance, so about
  // two thirds are ASCII and one third can begin a pair.
  for (char& b : text) b = static_cast<char>(random() % 3 == 0 ? random() % 0x80 : random());
  for (const CodePageCase& cp : BothCodePages()) {
    const Converter icu = Open(cp.icuName);
    size_t icuReplaced = 0;
    size_t ourReplaced = 0;
    EXPECT_EQ(cp.page.ToUtf8(text, &ourReplaced), IcuToUtf8(icu.get(), text, icuReplaced))
        << cp.icuName;
    EXPECT_EQ(ourReplaced, icuReplaced) << cp.icuName;
    // Guards the test itself: with hardly any bad sequences in the text, equal counts would prove
    // little.
    EXPECT_GT(ourReplaced, 1000u) << cp.icuName;
  }
}

// ICU's three outcomes each have one answer from Encode: a stop is 0, success without bytes is
// kLeftOut, and bytes must equal those of the code. The walk starts at 1 because 0 is the answer
// for a refusal.
TEST(CodePageIcu, EveryCodePointWritesAsBefore) {
  for (const CodePageCase& cp : BothCodePages()) {
    const Converter icu = Open(cp.icuName);
    size_t failures = 0;
    size_t leftOut = 0;
    for (char32_t c = 1; c <= 0x10FFFF && failures < 10; ++c) {
      if (c >= 0xD800 && c <= 0xDFFF) continue;
      std::string want;
      const bool icuHas = IcuFromUnicode(icu.get(), c, want);
      const uint16_t ours = cp.page.Encode(c);
      bool same = false;
      if (!icuHas) {
        same = ours == 0;
      } else if (want.empty()) {
        same = ours == CodePage::kLeftOut;
        ++leftOut;
      } else {
        // Both special answers are ruled out before the code is turned into bytes.
        same = ours != 0 && ours != CodePage::kLeftOut && Bytes(ours) == want;
      }
      if (!same) {
        ++failures;
        ADD_FAILURE() << cp.icuName << " U+" << std::hex << uint32_t{c} << ": ours " << ours;
      }
    }
    EXPECT_GT(leftOut, 4000u) << cp.icuName;  // the default-ignorable code points
  }
}

// Every character that code page 936 holds, in one text, and the refusals, through
// the whole-text function the programs call.
TEST(CodePageIcu, Utf8ToGbkWritesEveryCharacterAsBefore) {
  const Converter icu = Open("windows-936");
  std::string utf8;
  std::string want;
  for (char32_t c = 1; c < 0x10000; ++c) {
    std::string bytes;
    if (c >= 0xD800 && c <= 0xDFFF) continue;
    if (!IcuFromUnicode(icu.get(), c, bytes)) {
      std::string one;
      msg::AppendUtf8(one, c);
      try {
        msg::Utf8ToGbk("ab" + one);
        ADD_FAILURE() << "U+" << std::hex << uint32_t{c} << " converted";
      } catch (const msg::MsgError& e) {
        EXPECT_EQ(e.kind(), msg::ErrorKind::NoGbkCode);
        // Positions count from 1, so after "ab" the refused character is the third.
        EXPECT_EQ(e.details().position, 3u);
        EXPECT_EQ(e.details().codePoint, uint32_t{c});
      }
      continue;
    }
    // A left-out character goes into the input but adds nothing to `want`, so the whole-text
    // function has to drop it too.
    msg::AppendUtf8(utf8, c);
    want += bytes;
  }
  EXPECT_EQ(msg::Utf8ToGbk(utf8), want);
}

// The table that ShownMessage read, built as it was before: one ICU conversion of
// every code with first byte 81..FE and second byte 40..FE.
std::vector<char32_t> IcuPairTable() {
  // Codes outside the two byte ranges are not visited below and keep kShownUnknown.
  std::vector<char32_t> shown(65536, msg::kShownUnknown);
  const Converter icu = Open("windows-936");
  std::string bytes;
  std::vector<uint16_t> codes;
  // 126 first bytes times 191 second bytes give 24,066 pairs, joined into one input of 48,132
  // bytes. The first byte is the low half of the code: 81 40 is 0x4081.
  for (unsigned first = 0x81; first <= 0xFE; ++first) {
    for (unsigned second = 0x40; second <= 0xFE; ++second) {
      bytes += static_cast<char>(first);
      bytes += static_cast<char>(second);
      codes.push_back(static_cast<uint16_t>(first | (second << 8)));
    }
  }
  size_t replaced = 0;
  UErrorCode status = U_ZERO_ERROR;
  ucnv_setToUCallBack(icu.get(), SubstituteAndCount, &replaced, nullptr, nullptr, &status);
  std::vector<UChar> units(bytes.size() + 1);
  // ICU fills in, for each unit written, the index of the source byte it came from; that is how
  // units are matched to pairs below.
  std::vector<int32_t> offsets(units.size());
  UChar* target = units.data();
  const char* source = bytes.data();
  ucnv_toUnicode(icu.get(), &target, units.data() + units.size(), &source,
                 bytes.data() + bytes.size(), offsets.data(), true, &status);
  EXPECT_TRUE(U_SUCCESS(status));
  const size_t count = static_cast<size_t>(target - units.data());
  size_t u = 0;
  for (size_t k = 0; k < codes.size(); ++k) {
    // Pair k lies at bytes 2k and 2k + 1, so its units are the run from `u` whose offsets are one
    // of these two.
    const auto at = static_cast<int32_t>(2 * k);
    size_t end = u;
    while (end < count && offsets[end] >= at && offsets[end] < at + 2) ++end;
    const size_t n = end - u;
    // A unit with offset `at` + 1 means that the second byte was read on its own. Such a pair is
    // no single character and stays kShownUnknown.
    const bool whole = n >= 1 && std::all_of(offsets.begin() + static_cast<ptrdiff_t>(u),
                                             offsets.begin() + static_cast<ptrdiff_t>(end),
                                             [&](int32_t o) { return o == at; });
    char32_t c = msg::kShownUnknown;
    if (whole && n == 1) {
      c = units[u];
    } else if (whole && n == 2 && U16_IS_LEAD(units[u]) && U16_IS_TRAIL(units[u + 1])) {
      c = static_cast<char32_t>(U16_GET_SUPPLEMENTARY(units[u], units[u + 1]));
    }
    // Replacements, control characters and lone surrogates were read but have nothing to show.
    // Unknown is tested first so that it stays distinct whatever its value is.
    if (c != msg::kShownUnknown &&
        (c == 0xFFFD || c < 0x20 || (c >= 0x7F && c < 0xA0) || U16_IS_SURROGATE(c))) {
      c = msg::kShownNothing;
    }
    shown[codes[k]] = c;
    // The next pair's units begin where this one's ended, so the units are walked only once.
    u = end;
  }
  return shown;
}

// Codes that IcuPairTable does not visit, such as those with first byte 80 or FF, are compared too
// and must give kShownUnknown.
TEST(CodePageIcu, PairTableShowsAsBefore) {
  const std::vector<char32_t> before = IcuPairTable();
  size_t differences = 0;
  for (unsigned code = 0; code < 65536 && differences < 10; ++code) {
    const bool lead = (code & 0xFF) >= 0x80;
    const char32_t want = lead ? before[code] : msg::kShownUnknown;
    if (msg::ShownCharacterOfPair(static_cast<uint16_t>(code)) != want) {
      ++differences;
      ADD_FAILURE() << std::hex << code;
    }
  }
}

// The second range needs no upper end, as code points stop at 10FFFF.
bool IsPrivateUse(char32_t c) { return (c >= 0xE000 && c <= 0xF8FF) || c >= 0xF0000; }

// The full display's two lookups as they were: through ICU, each answer checked by
// converting it back.
struct IcuFullDisplay {
  Converter big5 = Open("windows-950");
  Converter gbk = Open("windows-936");

  // A code counts only if it reads back as the same character, which drops one-way mappings.
  // ASCII, private-use characters and anything that does not take two bytes give 0.
  uint16_t GameCode(char32_t c) {
    if (c < 0x80 || IsPrivateUse(c)) return 0;
    std::string bytes;
    if (!IcuFromUnicode(big5.get(), c, bytes) || bytes.size() != 2) return 0;
    if (IcuOneCharacter(big5.get(), bytes) != c) return 0;
    return CodeOf(bytes);
  }

  uint16_t DisplayCode(uint16_t gameCode) {
    if (!msg::IsLeadByte(static_cast<unsigned char>(gameCode & 0xFF), msg::TextCode::Game)) {
      return 0;
    }
    const char pair[2] = {static_cast<char>(gameCode & 0xFF), static_cast<char>(gameCode >> 8)};
    const char32_t c = IcuOneCharacter(big5.get(), std::string_view(pair, 2));
    // The test for values below 80 also catches the 0 that IcuOneCharacter gives for no character.
    if (c < 0x80 || IsPrivateUse(c)) return 0;
    std::string bytes;
    // Empty bytes are a left-out character; they are turned away here because CodeOf needs at
    // least one byte.
    if (!IcuFromUnicode(gbk.get(), c, bytes) || bytes.empty()) return 0;
    size_t replaced = 0;
    const std::string back = IcuToUtf8(gbk.get(), bytes, replaced);
    std::string one;
    msg::AppendUtf8(one, c);
    // The way back must need no replacement and give the same character, or the pair has no
    // display code.
    return replaced == 0 && back == one ? CodeOf(bytes) : 0;
  }
};

// Both directions share one limit of ten differences, so a first loop that reaches it keeps the
// second from running.
TEST(CodePageIcu, FullDisplayLooksUpAsBefore) {
  IcuFullDisplay before;
  size_t differences = 0;
  size_t found = 0;
  for (unsigned code = 0; code < 65536 && differences < 10; ++code) {
    const uint16_t want = before.DisplayCode(static_cast<uint16_t>(code));
    found += want != 0;
    if (msg::FullDisplayCode(static_cast<uint16_t>(code)) != want) {
      ++differences;
      ADD_FAILURE() << "game " << std::hex << code << ": want " << want;
    }
  }
  // Makes sure that the agreement is not just zeros on both sides.
  EXPECT_GT(found, 10000u);
  for (char32_t c = 0; c <= 0x10FFFF && differences < 10; ++c) {
    if (c >= 0xD800 && c <= 0xDFFF) continue;
    const uint16_t want = before.GameCode(c);
    if (msg::FullGameCode(c) != want) {
      ++differences;
      ADD_FAILURE() << "U+" << std::hex << uint32_t{c} << ": want " << want;
    }
  }
}

}  // namespace
