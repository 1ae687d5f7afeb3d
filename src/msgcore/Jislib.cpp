#include "msgcore/Jislib.h"

#include <algorithm>
#include <bitset>
#include <cstring>

#include "msgcore/ByteOrder.h"
#include "msgcore/CharacterCode.h"
#include "msgcore/MsgError.h"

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

// In place, with a read position r and a write position w <= r: a counterpart of
// one byte leaves w a byte behind r, and the rest of the text follows it up.
char* Convert(char* text, const uint16_t* index) {
  auto* p = reinterpret_cast<unsigned char*>(text);
  size_t r = 0;
  size_t w = 0;
  while (p[r] != 0) {
    const unsigned char first = p[r];
    if (!IsLeadByte(first)) {
      p[w++] = first;
      r += 1;
      continue;
    }
    const unsigned char second = p[r + 1];
    if (second == 0) {  // a lead byte just before the end stays
      p[w++] = first;
      r += 1;
      break;
    }
    const uint16_t result = index[CharacterCode(first, second)];
    if (result == 0) {
      p[w++] = first;
      p[w++] = second;
    } else {
      p[w++] = static_cast<unsigned char>(result);
      if ((result >> 8) != 0) p[w++] = static_cast<unsigned char>(result >> 8);
    }
    r += 2;
  }
  if (w != r) p[w] = 0;
  return text;
}

std::string ConvertCopy(std::string_view text, const uint16_t* index) {
  std::string copy(text.substr(0, text.find('\0')));
  Convert(copy.data(), index);
  copy.resize(std::strlen(copy.c_str()));
  return copy;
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

char* GameToDisplay(char* text) { return Convert(text, DisplayOfGame); }
char* DisplayToGame(char* text) { return Convert(text, GameOfDisplay); }

std::string GameToDisplay(std::string_view text) { return ConvertCopy(text, DisplayOfGame); }
std::string DisplayToGame(std::string_view text) { return ConvertCopy(text, GameOfDisplay); }

}  // namespace msg
