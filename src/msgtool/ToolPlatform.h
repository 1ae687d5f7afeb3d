#pragma once

#include <cstddef>
#include <ctime>
#include <functional>
#include <string>

// What msgtool does its own way on each system (ToolPlatformPosix.cpp,
// ToolPlatformWindows.cpp), so that the commands behave alike on all of them.
namespace msgtool {

// What msgtool does first, before reading its arguments. POSIX systems: a write past
// the file-size limit (ulimit -f) then fails with EFBIG and is reported, instead of
// the signal ending the process with a temporary file left. Windows: `argc` and
// `argv` become the command line as UTF-8 (argv holds it in the ANSI code page, which
// may lose characters of a path), standard input, output and error and every file
// opened through the C library are in binary mode (the same bytes, no CR added before
// LF), and a console shows UTF-8 when standard output or error is one.
void StartProcess(int& argc, char**& argv);

// Writes up to `size` bytes to the descriptor `fd`: how many, or -1 with errno.
std::ptrdiff_t WriteSome(int fd, const char* data, size_t size);

// A name under which the C library's fopen opens the existing file `path` (UTF-8),
// for libraries that take a file name: `path` itself on POSIX systems. On Windows
// fopen reads names in the ANSI code page, so a name with other characters is given
// in its short (8.3) form; a file with no such form throws MsgError CannotRead naming
// `path`.
std::string CLibraryPath(const std::string& path);

// What a library that writes only to a named file writes: `write` is given a name
// that the C library opens, for a file made for the call and removed after, and
// returns false for a failure (WriteFailed naming that file). A file that cannot be
// made throws CannotCreateTemp.
std::string WrittenToNamedFile(const std::function<bool(const char* name)>& write);

// `time` in UTC, broken down.
std::tm UtcTime(std::time_t time);

}  // namespace msgtool
