#pragma once

#include <string>

namespace msg {

// The system's reason for an errno value, as the user reads it after a failed file
// operation.
std::string SystemErrorText(int err);

}  // namespace msg
