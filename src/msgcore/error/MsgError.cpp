#include "msgcore/error/MsgError.h"

namespace msg {

MsgError::MsgError(ErrorKind kind, ErrorDetails details)
    : kind_(kind), shared_(std::make_shared<Shared>()) {
  shared_->details = std::move(details);
}

MsgError::MsgError(ErrorKind kind, ErrorDetails details, const MsgError& cause)
    : MsgError(kind, std::move(details)) {
  cause_ = std::make_shared<const MsgError>(cause);
}

const char* MsgError::what() const noexcept {
  // A sentence that cannot be made (no memory) leaves the text empty rather than end
  // the program from inside an exception's what().
  std::call_once(shared_->made, [this] {
    try {
      shared_->text = ErrorSentence(*this);
    } catch (...) {
    }
  });
  return shared_->text.c_str();
}

std::string ExceptionDisplayText(const std::string& message) {
  if (!message.empty() && static_cast<unsigned char>(message.back()) > '.') {
    return message + ".";
  }
  return message;
}

}  // namespace msg
