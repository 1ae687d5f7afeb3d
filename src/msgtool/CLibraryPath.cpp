/*
 * On Windows, passes an ASCII path through and otherwise asks the system for its short name,
 * accepted only if that is ASCII; elsewhere returns the path unchanged.
 */
#include "msgtool/CLibraryPath.h"

#ifdef _WIN32
#include <windows.h>

#include <cerrno>

#include "msgcore/error/MsgError.h"
#include "msgcore/platform/WindowsError.h"
#include "msgcore/platform/WindowsPath.h"
#endif

namespace msgtool {

#ifdef _WIN32
namespace {

bool IsAscii(const std::wstring& text) {
  for (wchar_t c : text) {
    if (c >= 0x80) return false;
  }
  return true;
}

}  // namespace

std::string CLibraryPath(const std::string& path) {
  const std::wstring wide = msg::WidePath(path);
  if (IsAscii(wide)) return path;
  std::wstring shortName(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n =
        ::GetShortPathNameW(wide.c_str(), shortName.data(), static_cast<DWORD>(shortName.size()));
    if (n == 0) {
      throw msg::MsgError(msg::ErrorKind::CannotRead,
                          msg::ErrorDetails().Path(path).System(msg::LastWindowsErrno()));
    }
    // On success n excludes the terminating null, so it is below the buffer size; otherwise n is
    // the size needed, and the loop asks again.
    if (n < shortName.size()) {
      shortName.resize(n);
      break;
    }
    shortName.resize(n + 1);
  }
  // Where a volume keeps no short names the call can succeed with the long name, so the result is
  // tested too.
  if (!IsAscii(shortName)) {
    throw msg::MsgError(msg::ErrorKind::CannotRead, msg::ErrorDetails().Path(path).System(EILSEQ));
  }
  return msg::Utf8FromWide(shortName);
}
#else
std::string CLibraryPath(const std::string& path) { return path; }
#endif

}  // namespace msgtool
