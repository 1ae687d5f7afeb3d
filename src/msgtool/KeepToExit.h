#pragma once

#include <memory>
#include <utility>

namespace msgtool {

namespace detail {
void Keep(std::shared_ptr<void> object);
}  // namespace detail

// Hands `object` to the end of the process instead of freeing it, and returns it.
// msgtool runs one command and exits, and the system takes back the memory of an
// editor's 65,535 texts at once, where freeing them one string at a time costs an
// import a sixth of its time. The object stays reachable, so leak checkers pass it.
template <typename T>
T& KeepToExit(std::unique_ptr<T> object) {
  T& held = *object;
  detail::Keep(std::shared_ptr<T>(std::move(object)));
  return held;
}

// Frees what KeepToExit holds: for a process that runs the commands many times over
// (the import fuzzer), between one and the next.
void FreeKept();

}  // namespace msgtool
