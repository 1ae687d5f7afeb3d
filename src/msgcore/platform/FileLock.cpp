#include "msgcore/platform/FileLock.h"

#include <chrono>

// What both systems' locks say when a rewrite cannot go on under them.
namespace msg {

std::optional<MsgError> FileLock::Refusal(const std::string& path) const {
  switch (state_) {
    case State::Held:
    case State::Unsupported:
      return std::nullopt;
    case State::NoFile:
      // With no file there is no reason to give, only the missing name.
      if (path.empty()) return MsgError(ErrorKind::CannotWrite);
      if (error_ == 0) return MsgError(ErrorKind::NotRegularFile, ErrorDetails().Path(path));
      return MsgError(ErrorKind::CannotWrite, ErrorDetails().Path(path).System(error_));
    case State::TimedOut: {
      const auto seconds = std::chrono::ceil<std::chrono::seconds>(limit_).count();
      return MsgError(ErrorKind::LockTimedOut,
                      ErrorDetails().Path(path).Have(static_cast<uint64_t>(seconds)));
    }
    case State::Cancelled:
      return MsgError(ErrorKind::LockCancelled, ErrorDetails().Path(path));
    case State::Failed:
      return MsgError(ErrorKind::LockFailed, ErrorDetails().Path(path).System(error_));
  }
  return std::nullopt;
}

}  // namespace msg
