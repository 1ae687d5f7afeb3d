#include "msgtool/ToolLockWait.h"

#include <chrono>
#include <cmath>
#include <ostream>

#include "msgcore/error/MsgError.h"

namespace msgtool {

msg::LockWait ToolLockWait(double seconds, std::ostream& err) {
  msg::LockWait wait;
  // A wait beyond what milliseconds hold is a wait without end.
  const double ms = std::ceil(seconds * 1000);
  if (ms < static_cast<double>(std::chrono::milliseconds::max().count())) {
    wait.limit = std::chrono::milliseconds(static_cast<int64_t>(ms));
  }
  // Said at once, so that a user at the terminal knows why nothing happens.
  const auto say = [&err](const msg::MsgError& note) {
    err << "msgtool: " << note.what() << std::endl;
  };
  wait.waiting = say;
  wait.unlockable = say;
  return wait;
}

}  // namespace msgtool
