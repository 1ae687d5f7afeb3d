#include "msgtool/ReplacementList.h"

#include <algorithm>
#include <cstring>

namespace msgtool {

std::string_view ReplacementList::Keep(std::string_view text) {
  // Blocks large enough that the copies of a whole file take few allocations, and
  // small enough that a few short texts waste little.
  constexpr size_t kBlock = size_t{64} << 10;
  if (text.size() > room_) {
    const size_t size = std::max(kBlock, text.size());
    blocks_.push_back(std::make_unique_for_overwrite<char[]>(size));
    free_ = blocks_.back().get();
    room_ = size;
  }
  char* const copy = free_;
  if (!text.empty()) std::memcpy(copy, text.data(), text.size());
  free_ += text.size();
  room_ -= text.size();
  return std::string_view(copy, text.size());
}

}  // namespace msgtool
