#include "msgcore/text/Jislib.h"

#include <algorithm>
#include <bitset>

#include "msgcore/error/MsgError.h"
#include "msgcore/format/ByteOrder.h"
#include "msgcore/text/CharacterCode.h"

extern "C" const uint8_t msg_codetable_begin[];
extern "C" const uint8_t msg_codetable_end[];

namespace msg {

uint16_t DisplayCodes[CodeRowCount];
uint16_t GameCodes[CodeRowCount];
uint16_t JisCodes[CodeRowCount];
bool TablesLoaded = false;

namespace {

constexpr size_t kCodeSpace = 65536;

// What the row scan returns for every code, per direction; built with the tables.
uint16_t DisplayOfGame[kCodeSpace];
uint16_t GameOfDisplay[kCodeSpace];

// The lookup's rule, one row at a time in row order: a code stays open until a row
// gives it a counterpart other than the filler, which is then its answer; a code
// that no row closes keeps the filler, or 0 when no row holds it.
void BuildIndex(const uint16_t* keys, const uint16_t* values, uint16_t* index) {
  std::bitset<kCodeSpace> decided;
  std::fill(index, index + kCodeSpace, uint16_t{0});
  for (size_t row = 0; row < CodeRowCount; ++row) {
    const uint16_t key = keys[row];
    if (decided[key]) continue;
    index[key] = values[row];
    decided[key] = values[row] != FillerCode;
  }
}

void ReadColumn(const uint8_t* from, uint16_t* to) {
  for (size_t row = 0; row < CodeRowCount; ++row) to[row] = ReadLe16(from + 2 * row);
}

// One character of a text at p, split by the rule of its code (CharacterCode.h), and
// its counterpart; `more` says whether the text goes on after p[0]. `code` is 0 for a
// character that is not looked up (ASCII, a cut-off lead byte); `result` is 0 where
// the character stays as it is. The display code's 80 and FF are looked up as
// characters of one byte.
struct Step {
  size_t length;
  uint16_t code;
  uint16_t result;
};

Step NextStep(const unsigned char* p, bool more, const uint16_t* index, TextCode code) {
  const unsigned char first = p[0];
  if (IsAsciiByte(first)) return {1, 0, 0};
  if (!IsLeadByte(first, code)) return {1, first, index[first]};
  if (!more) return {1, 0, 0};
  const uint16_t pair = CharacterCode(first, p[1]);
  return {2, pair, index[pair]};
}

size_t CounterpartLength(uint16_t result) { return (result >> 8) != 0 ? 2 : 1; }

// In place, with a read position r and a write position w <= r: a counterpart of
// one byte leaves w a byte behind r, and the rest of the text follows it up. The
// text cannot grow here, so a one-byte character whose counterpart takes two (the
// euro sign in a display text) becomes one question mark.
char* Convert(char* text, const uint16_t* index, TextCode code) {
  auto* p = reinterpret_cast<unsigned char*>(text);
  size_t r = 0;
  size_t w = 0;
  while (p[r] != 0) {
    const Step step = NextStep(p + r, p[r + 1] != 0, index, code);
    if (step.result == 0) {
      for (size_t k = 0; k < step.length; ++k) p[w++] = p[r + k];
    } else if (CounterpartLength(step.result) > step.length) {
      p[w++] = '?';
    } else {
      p[w++] = static_cast<unsigned char>(step.result);
      if ((step.result >> 8) != 0) p[w++] = static_cast<unsigned char>(step.result >> 8);
    }
    r += step.length;
  }
  if (w != r) p[w] = 0;
  return text;
}

// The same appended to `out`, which may grow: only a character of one byte can take
// two, so the output never needs more than twice the input. Returns how many bytes of
// `text` were converted: all of them, except a lead byte that ends `text` when more
// text follows (`last` false). `fallback`, when given, answers for a looked-up
// character that the table leaves without a counterpart.
size_t ConvertPart(std::string_view text, const uint16_t* index, TextCode code, bool last,
                   std::string& out, CodeFallback fallback) {
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const size_t n = text.size();
  const size_t had = out.size();
  out.resize(had + 2 * n);
  char* const base = out.data() + had;
  size_t w = 0;
  size_t r = 0;
  while (r < n) {
    if (IsAsciiByte(p[r])) {
      base[w++] = static_cast<char>(p[r]);
      ++r;
      continue;
    }
    Step step = NextStep(p + r, r + 1 < n, index, code);
    if (step.code == 0 && !last) break;  // its second byte comes with the next part
    if (fallback != nullptr && step.code != 0 && (step.result == 0 || step.result == FillerCode)) {
      if (const uint16_t other = fallback(step.code)) step.result = other;
    }
    if (step.result == 0) {
      for (size_t k = 0; k < step.length; ++k) base[w++] = static_cast<char>(p[r + k]);
    } else {
      base[w++] = static_cast<char>(step.result & 0xFF);
      if ((step.result >> 8) != 0) base[w++] = static_cast<char>(step.result >> 8);
    }
    r += step.length;
  }
  out.resize(had + w);
  return r;
}

std::string ConvertCopy(std::string_view text, const uint16_t* index, TextCode code,
                        CodeFallback fallback) {
  std::string out;
  ConvertPart(text.substr(0, text.find('\0')), index, code, true, out, fallback);
  return out;
}

}  // namespace

std::span<const uint8_t> EmbeddedCodeTable() {
  return {msg_codetable_begin, static_cast<size_t>(msg_codetable_end - msg_codetable_begin)};
}

TJisTable::TJisTable() : TJisTable(EmbeddedCodeTable()) {}

TJisTable::TJisTable(std::span<const uint8_t> resource) {
  if (TablesLoaded) return;
  if (resource.empty()) {
    throw MsgError(ErrorKind::CodeTableMissing);
  }
  if (resource.size() < CodeTableBytes) {
    throw MsgError(ErrorKind::CodeTableShort,
                   ErrorDetails().Have(resource.size()).Need(CodeTableBytes));
  }
  // The stored row count is not consulted: the layout is fixed by CodeRowCount.
  const uint8_t* column = resource.data() + 4;
  ReadColumn(column, DisplayCodes);
  ReadColumn(column + 2 * CodeRowCount, GameCodes);
  ReadColumn(column + 4 * CodeRowCount, JisCodes);
  BuildIndex(GameCodes, DisplayCodes, DisplayOfGame);
  BuildIndex(DisplayCodes, GameCodes, GameOfDisplay);
  TablesLoaded = true;
}

uint16_t LookupDisplayCode(uint16_t gameCode) { return DisplayOfGame[gameCode]; }
uint16_t LookupGameCode(uint16_t displayCode) { return GameOfDisplay[displayCode]; }

char* GameToDisplay(char* text) { return Convert(text, DisplayOfGame, TextCode::Game); }
char* DisplayToGame(char* text) { return Convert(text, GameOfDisplay, TextCode::Display); }

std::string GameToDisplay(std::string_view text) {
  return ConvertCopy(text, DisplayOfGame, TextCode::Game, nullptr);
}
std::string DisplayToGame(std::string_view text) {
  return ConvertCopy(text, GameOfDisplay, TextCode::Display, nullptr);
}
std::string GameToDisplay(std::string_view text, CodeFallback fallback) {
  return ConvertCopy(text, DisplayOfGame, TextCode::Game, fallback);
}
std::string DisplayToGame(std::string_view text, CodeFallback fallback) {
  return ConvertCopy(text, GameOfDisplay, TextCode::Display, fallback);
}

size_t GameToDisplayPart(std::string_view text, bool last, std::string& out,
                         CodeFallback fallback) {
  return ConvertPart(text, DisplayOfGame, TextCode::Game, last, out, fallback);
}
size_t DisplayToGamePart(std::string_view text, bool last, std::string& out,
                         CodeFallback fallback) {
  return ConvertPart(text, GameOfDisplay, TextCode::Display, last, out, fallback);
}

}  // namespace msg
