/*
 * Wraps strerror, returning its text as an owned string.
 */
#include "msgcore/SystemErrorText.h"

#include <cstring>

namespace msg {

// The copy matters: a later strerror call may overwrite its buffer.
std::string SystemErrorText(int err) { return std::strerror(err); }

}  // namespace msg
