#pragma once

#include <chrono>
#include <functional>

namespace msg {

class MsgError;

// How a FileLock waits while another program holds the file, and whom it tells. The
// defaults wait without end and tell no one, for a caller that has no one to tell.
struct LockWait {
  // How long to wait in all before giving up (FileLock::State::TimedOut).
  std::chrono::milliseconds limit = std::chrono::milliseconds::max();
  // A lock that comes within this time is not worth a word.
  std::chrono::milliseconds quietFor = std::chrono::seconds(1);
  // Told once, when the wait has lasted `quietFor`: the note (LockWaiting) to show.
  std::function<void(const MsgError& note)> waiting;
  // Asked every few milliseconds once `waiting` was told; false gives up
  // (FileLock::State::Cancelled).
  std::function<bool()> keepWaiting;
  // Told when a wait that `waiting` announced is over, whichever way it ended.
  std::function<void()> waited;
  // Told when the file system takes no lock: the warning (LockUnsupported) to show.
  // Without it a rewrite is refused there, since no one would hear that it goes on
  // unlocked.
  std::function<void(const MsgError& warning)> unlockable;
};

}  // namespace msg
