#pragma once

#include <functional>
#include <string>

#include "msgcore/platform/LockWait.h"

namespace msg {

// What one try at a lock found.
enum class LockTry {
  Got,     // the lock is taken
  Busy,    // another holds it: try again
  Failed,  // it cannot be taken: stop
};

// How a wait for a lock ended.
enum class LockWaitEnd { Got, Failed, TimedOut, Cancelled };

// Tries `attempt` (which may itself wait a little) until it gets or fails the lock on
// `path`, as `wait` says: quiet at first, then told once, bounded by its limit and
// cancelled when keepWaiting says so. One loop for both systems' locks.
LockWaitEnd WaitForLock(const std::string& path, const LockWait& wait,
                        const std::function<LockTry()>& attempt);

}  // namespace msg
