#pragma once

// The code table read the slow way, as the yardstick for Jislib's index: a scan of the
// loaded rows in order. Also what the loaded tables take in memory, for the benchmark.
#include <cstddef>
#include <cstdint>

namespace msgtest {

// The counterpart of one code by scanning the rows in order: the first row holding
// `code` whose counterpart is not the filler wins; the filler when every such row
// holds it; 0 when no row holds the code.
uint16_t ScanDisplayCode(uint16_t gameCode);
uint16_t ScanGameCode(uint16_t displayCode);

// The static storage that the loaded tables and Jislib's two indexes (one 16-bit entry
// per 16-bit code, each way) take, in bytes.
size_t LoadedTableBytes();

}  // namespace msgtest
