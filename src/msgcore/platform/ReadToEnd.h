#pragma once

#include <cstddef>
#include <cstdint>

#include "msgcore/platform/LargeBuffer.h"

namespace msg {

// Reads an input to its end straight into `content`, which is never cleared first:
// into room for `expected` bytes (a file's size and one byte more, so that its end is
// seen without the buffer growing), then into room that doubles as it fills (a pipe).
// `read(into, room)` reads at most `room` bytes at `into` and returns how many, 0 at
// the end, or a negative number for a failure, which ends the reading.
template <typename Read>
void ReadToEnd(ByteBuffer& content, size_t expected, Read read) {
  size_t room = expected;
  ReserveLarge(content, room);
  for (;;) {
    if (content.size() == room) {
      room *= 2;
      content.reserve(room);
    }
    const size_t have = content.size();
    content.resize(room);
    const std::ptrdiff_t n = read(content.data() + have, room - have);
    content.resize(have + (n > 0 ? static_cast<size_t>(n) : 0));
    if (n <= 0) return;
  }
}

}  // namespace msg
