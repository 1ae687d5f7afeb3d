#include "msgcore/platform/WaitForLock.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "msgcore/error/MsgError.h"

namespace msg {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// Short enough that a lock let go is taken at once and a window polled through
// keepWaiting stays responsive, long enough to cost nothing.
constexpr milliseconds kPoll(20);

// Tells `waited` at the end of a wait that was announced, however the wait ends.
struct Announced {
  const LockWait& wait;
  bool told = false;
  ~Announced() {
    if (told && wait.waited) wait.waited();
  }
};

}  // namespace

LockWaitEnd WaitForLock(const std::string& path, const LockWait& wait,
                        const std::function<LockTry()>& attempt) {
  const Clock::time_point start = Clock::now();
  Announced announced{wait};
  for (;;) {
    switch (attempt()) {
      case LockTry::Got:
        return LockWaitEnd::Got;
      case LockTry::Failed:
        return LockWaitEnd::Failed;
      case LockTry::Busy:
        break;
    }
    const auto waited = std::chrono::duration_cast<milliseconds>(Clock::now() - start);
    if (waited >= wait.limit) return LockWaitEnd::TimedOut;
    if (!announced.told && waited >= wait.quietFor) {
      announced.told = true;
      if (wait.waiting) {
        ErrorDetails details = ErrorDetails().Path(path);
        if (wait.limit != milliseconds::max()) {
          details.Have(static_cast<uint64_t>((wait.limit.count() + 999) / 1000));
        }
        wait.waiting(MsgError(ErrorKind::LockWaiting, details));
      }
    }
    if (announced.told && wait.keepWaiting && !wait.keepWaiting()) return LockWaitEnd::Cancelled;
    std::this_thread::sleep_for(std::min(kPoll, wait.limit - waited));
  }
}

}  // namespace msg
