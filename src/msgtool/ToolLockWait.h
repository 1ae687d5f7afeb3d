#pragma once

#include <iosfwd>

#include "msgcore/platform/LockWait.h"

namespace msgtool {

// How msgtool waits for another program that holds a file's lock: told once on `err`
// after a second, refused after `seconds`; a file system that takes no lock is said on
// `err` too, and the command goes on with its change checks.
msg::LockWait ToolLockWait(double seconds, std::ostream& err);

}  // namespace msgtool
