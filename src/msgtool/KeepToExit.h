#pragma once

#include <memory>
#include <vector>

namespace msgtool {

// Hands `object` to the end of the process instead of freeing it, and returns it.
// msgtool runs one command and exits, and the system takes back the memory of an
// editor's 65,535 texts at once, where freeing them one string at a time costs an
// import a sixth of its time. The object stays reachable, so leak checkers pass it.
template <typename T>
T& KeepToExit(std::unique_ptr<T> object) {
  static auto* const kept = new std::vector<std::shared_ptr<void>>();
  T& held = *object;
  kept->push_back(std::shared_ptr<T>(std::move(object)));
  return held;
}

}  // namespace msgtool
