/*
 * Completes messages for display; the last byte is compared unsigned, so UTF-8 endings get a full
 * stop too.
 */
#include "msgcore/MsgError.h"

namespace msg {

std::string ExceptionDisplayText(const std::string& message) {
  if (!message.empty() && static_cast<unsigned char>(message.back()) > '.') {
    return message + ".";
  }
  return message;
}

}  // namespace msg
