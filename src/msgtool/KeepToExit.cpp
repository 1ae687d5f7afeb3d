#include "msgtool/KeepToExit.h"

#include <vector>

namespace msgtool {
namespace {

// Never destroyed: what it holds goes with the process.
std::vector<std::shared_ptr<void>>& Kept() {
  static auto* const kept = new std::vector<std::shared_ptr<void>>();
  return *kept;
}

}  // namespace

namespace detail {
void Keep(std::shared_ptr<void> object) { Kept().push_back(std::move(object)); }
}  // namespace detail

void FreeKept() { Kept().clear(); }

}  // namespace msgtool
