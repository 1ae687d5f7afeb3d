#pragma once

#include <string>
#include <vector>

namespace msgtool {

// What msgtool does first on Windows, so that it behaves as on Linux: the command
// line as UTF-8 (paths with any characters reach the core intact), standard input,
// output and error and every file opened through the C library in binary mode (the
// same bytes, no CR added before LF), and a console that shows UTF-8 when standard
// output or error is one.
std::vector<std::string> StartWindowsProcess();

}  // namespace msgtool
