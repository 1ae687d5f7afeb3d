#include "msgcore/error/MsgError.h"

#include "msgcore/report/ErrorText.h"

namespace msg {

MsgError::MsgError(ErrorKind kind, ErrorDetails details)
    : std::runtime_error(ErrorText(kind, details, nullptr)),
      kind_(kind),
      details_(std::make_shared<const ErrorDetails>(std::move(details))) {}

MsgError::MsgError(ErrorKind kind, ErrorDetails details, const MsgError& cause)
    : std::runtime_error(ErrorText(kind, details, &cause)),
      kind_(kind),
      details_(std::make_shared<const ErrorDetails>(std::move(details))),
      cause_(std::make_shared<const MsgError>(cause)) {}

std::string ExceptionDisplayText(const std::string& message) {
  if (!message.empty() && static_cast<unsigned char>(message.back()) > '.') {
    return message + ".";
  }
  return message;
}

}  // namespace msg
