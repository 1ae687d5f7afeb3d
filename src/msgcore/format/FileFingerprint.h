#pragma once

#include <cstdint>

namespace msg {

// What a load or a rewrite saw of a file, to tell before the next rewrite whether the
// file is still that one: its size and modification time as the system gave them. The
// bytes themselves are kept beside it and compared (FileStillHolds): a change that
// keeps the size and the time is still found.
struct FileFingerprint {
  uint64_t size = 0;
  int64_t mtimeSeconds = 0;
  int64_t mtimeNanoseconds = 0;

  bool operator==(const FileFingerprint&) const = default;
};

}  // namespace msg
