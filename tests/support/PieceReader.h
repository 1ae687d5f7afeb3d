#pragma once

#include <algorithm>
#include <cstddef>
#include <functional>
#include <string>

namespace msgtest {

// Gives `content` at most `piece` bytes at a time, as a reader of a slow pipe or of a
// file in small reads sees it; `given` counts the bytes given so far. The content and
// the count must outlive the reader.
inline std::function<size_t(char*, size_t)> PieceReader(const std::string& content, size_t piece,
                                                        size_t& given) {
  given = 0;
  return [&content, piece, &given](char* into, size_t room) {
    const size_t n = std::min({room, piece, content.size() - given});
    content.copy(into, n, given);
    given += n;
    return n;
  };
}

}  // namespace msgtest
