/*
 * Finds a code's counterpart by walking the loaded rows, with the key and value columns swapped
 * for the other direction, and sums the tables' memory. The tables must be loaded before a lookup.
 */
#include "support/CodeTableScan.h"

#include "msgcore/text/Jislib.h"

namespace msgtest {
namespace {

uint16_t Scan(const uint16_t* keys, const uint16_t* values, uint16_t code) {
  uint16_t result = 0;
  for (size_t row = 0; row < msg::CodeRowCount; ++row) {
    if (keys[row] != code) continue;
    result = values[row];
    if (result != msg::FillerCode) break;
  }
  return result;
}

}  // namespace

uint16_t ScanDisplayCode(uint16_t gameCode) {
  return Scan(msg::GameCodes, msg::DisplayCodes, gameCode);
}

uint16_t ScanGameCode(uint16_t displayCode) {
  return Scan(msg::DisplayCodes, msg::GameCodes, displayCode);
}

size_t LoadedTableBytes() {
  // Two indexes of 65,536 two-byte entries: 262,144 bytes.
  constexpr size_t kIndexBytes = 2 * 65536 * sizeof(uint16_t);
  return sizeof msg::DisplayCodes + sizeof msg::GameCodes + sizeof msg::JisCodes + kIndexBytes;
}

}  // namespace msgtest
