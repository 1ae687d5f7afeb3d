#pragma once

#include <string>

#include "msgcore/platform/LargeBuffer.h"

namespace msg {

// The whole content of an input file that a command reads once from start to end: a
// regular file, or a pipe or terminal (a process substitution, /dev/stdin). A folder
// is refused as CannotRead with EISDIR, a failing system call as CannotRead with its
// errno, both naming `path`. A regular file is read straight into a buffer of its
// size, which is never cleared first.
ByteBuffer ReadInputFile(const std::string& path);

}  // namespace msg
