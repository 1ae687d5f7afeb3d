#pragma once

#include <string>

namespace msgtool {

// A name under which the C library's fopen opens the existing file `path` (UTF-8),
// for libraries that take a file name: `path` itself on POSIX systems. On Windows
// fopen reads names in the ANSI code page, so a name with other characters is given
// in its short (8.3) form; a file with no such form throws MsgError CannotRead naming
// `path`.
std::string CLibraryPath(const std::string& path);

}  // namespace msgtool
