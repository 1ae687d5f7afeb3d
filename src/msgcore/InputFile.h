#pragma once

#include <string>

namespace msg {

// The whole content of an input file that a command reads once from start to end: a
// regular file, or a pipe or terminal (a process substitution, /dev/stdin). A folder
// is refused as CannotRead with EISDIR, a failing system call as CannotRead with its
// errno, both naming `path`.
std::string ReadInputFile(const std::string& path);

}  // namespace msg
