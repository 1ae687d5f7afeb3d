#include "msgtool/WindowsProcess.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include <cstdio>
#include <cstdlib>

#include "msgcore/platform/WindowsPath.h"

namespace msgtool {

std::vector<std::string> StartWindowsProcess() {
  // Files the libraries open by themselves (libgettextpo's fopen "r") read the bytes
  // as Linux does too: no CR LF turned into LF, no end at a byte 1A.
  _fmode = _O_BINARY;
  _setmode(_fileno(stdin), _O_BINARY);
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
  DWORD mode = 0;
  if (::GetConsoleMode(::GetStdHandle(STD_OUTPUT_HANDLE), &mode) ||
      ::GetConsoleMode(::GetStdHandle(STD_ERROR_HANDLE), &mode)) {
    ::SetConsoleOutputCP(CP_UTF8);
  }

  std::vector<std::string> arguments;
  int count = 0;
  wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  if (wide == nullptr) return arguments;
  for (int k = 0; k < count; ++k) arguments.push_back(msg::Utf8FromWide(wide[k]));
  ::LocalFree(wide);
  return arguments;
}

}  // namespace msgtool
