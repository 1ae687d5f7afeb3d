#pragma once

#include <string>

namespace msg {

// The reason an operating-system call failed, in the window's language: the errno
// values that opening, reading, copying and rewriting a file meet have their own
// texts; any other value gets the system's own text.
std::string SystemErrorText(int err);

}  // namespace msg
