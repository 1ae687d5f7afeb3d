#include <fcntl.h>
#include <io.h>
#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "msgcore/error/MsgError.h"
#include "msgcore/platform/FileSystem.h"
#include "msgcore/platform/ReadOnlyFile.h"
#include "msgtool/ToolPlatform.h"

namespace msgtool {
namespace {

using msg::ErrorDetails;
using msg::ErrorKind;
using msg::MsgError;

bool IsAscii(const std::wstring& text) {
  for (wchar_t c : text) {
    if (c >= 0x80) return false;
  }
  return true;
}

}  // namespace

void StartProcess(int& argc, char**& argv) {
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

  // Kept for the whole process: `argv` points into them.
  static std::vector<std::string> arguments;
  static std::vector<char*> utf8Argv;
  int count = 0;
  wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  if (wide == nullptr) return;
  // UTF-16 from the system, as a path is: the same conversion.
  for (int k = 0; k < count; ++k) arguments.push_back(msg::Utf8Path(wide[k]));
  ::LocalFree(wide);
  for (std::string& argument : arguments) utf8Argv.push_back(argument.data());
  utf8Argv.push_back(nullptr);
  if (!arguments.empty()) {
    argc = static_cast<int>(arguments.size());
    argv = utf8Argv.data();
  }
}

std::ptrdiff_t WriteSome(int fd, const char* data, size_t size) {
  return ::_write(fd, data, static_cast<unsigned>(size));
}

std::string CLibraryPath(const std::string& path) {
  const std::wstring wide = msg::NativePath(path).native();
  if (IsAscii(wide)) return path;
  std::wstring shortName(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n =
        ::GetShortPathNameW(wide.c_str(), shortName.data(), static_cast<DWORD>(shortName.size()));
    if (n == 0) {
      throw MsgError(ErrorKind::CannotRead,
                     ErrorDetails().Path(path).System(msg::LastSystemError()));
    }
    if (n < shortName.size()) {
      shortName.resize(n);
      break;
    }
    shortName.resize(n + 1);
  }
  if (!IsAscii(shortName)) {
    throw MsgError(ErrorKind::CannotRead, ErrorDetails().Path(path).System(EILSEQ));
  }
  return msg::Utf8Path(shortName);
}

// A file in the user's temporary folder, read back through the core.
std::string WrittenToNamedFile(const std::function<bool(const char* name)>& write) {
  wchar_t folder[MAX_PATH + 1];
  wchar_t name[MAX_PATH + 1];
  const DWORD folderSize = ::GetTempPathW(MAX_PATH + 1, folder);
  if (folderSize == 0 || folderSize > MAX_PATH ||
      ::GetTempFileNameW(folder, L"mpo", 0, name) == 0) {
    throw MsgError(ErrorKind::CannotCreateTemp,
                   ErrorDetails().Path(msg::Utf8Path(folder)).System(msg::LastSystemError()));
  }
  const std::string made = msg::Utf8Path(name);
  struct Remover {
    const wchar_t* name;
    ~Remover() { ::DeleteFileW(name); }
  } remover{name};
  if (!write(CLibraryPath(made).c_str())) {
    throw MsgError(ErrorKind::WriteFailed, ErrorDetails().Path(made).System(EIO));
  }
  msg::ReadOnlyFile written(made);
  const std::vector<uint8_t> bytes = written.ReadAll();
  return std::string(bytes.begin(), bytes.end());
}

std::tm UtcTime(std::time_t time) {
  std::tm utc{};
  gmtime_s(&utc, &time);
  return utc;
}

}  // namespace msgtool
