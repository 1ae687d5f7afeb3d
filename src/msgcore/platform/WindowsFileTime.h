#pragma once

#include <cstdint>

namespace msg {

// A Windows file time (100-nanosecond steps since 1601) as seconds and nanoseconds
// since 1970, the form the fingerprints and WrittenFile hold on every system.
struct UnixTime {
  int64_t seconds = 0;
  int64_t nanoseconds = 0;
};

inline UnixTime FromFileTime(uint32_t low, uint32_t high) {
  constexpr int64_t kSteps1601To1970 = 116444736000000000;
  const int64_t steps =
      static_cast<int64_t>((static_cast<uint64_t>(high) << 32) | low) - kSteps1601To1970;
  int64_t seconds = steps / 10000000;
  int64_t rest = steps % 10000000;
  if (rest < 0) {
    rest += 10000000;
    --seconds;
  }
  return {seconds, rest * 100};
}

}  // namespace msg
