#pragma once

#include <cstdint>
#include <span>

namespace msg {

// What a load saw of a file, to tell before a rewrite whether the file is still the
// one loaded: its size and modification time as the system gave them, and a hash of
// the bytes the load read (the header and the data region). Two fingerprints are
// equal only when all three are.
struct FileFingerprint {
  uint64_t size = 0;
  int64_t mtimeSeconds = 0;
  int64_t mtimeNanoseconds = 0;
  uint64_t hash = 0;

  bool operator==(const FileFingerprint&) const = default;
};

// The hash of a message file's header followed by its data region.
uint64_t HashOfRead(std::span<const uint8_t> header, std::span<const uint8_t> region);

}  // namespace msg
