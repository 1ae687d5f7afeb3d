#include <windows.h>

#include <cerrno>

#include "msgcore/InputFile.h"
#include "msgcore/MsgError.h"
#include "msgcore/WindowsError.h"
#include "msgcore/WindowsPath.h"

namespace msg {

std::string ReadInputFile(const std::string& path) {
  auto fail = [&](int err) {
    return MsgError(ErrorKind::CannotRead, ErrorDetails().Path(path).System(err));
  };
  // Backup semantics open a folder too, so that it is refused in its own words.
  HANDLE handle = ::CreateFileW(WidePath(path).c_str(), GENERIC_READ,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) throw fail(LastWindowsErrno());
  std::string content;
  int err = 0;
  BY_HANDLE_FILE_INFORMATION info{};
  const bool disk = ::GetFileType(handle) == FILE_TYPE_DISK;
  if (disk && !::GetFileInformationByHandle(handle, &info)) {
    err = LastWindowsErrno();
  } else if (disk && (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    err = EISDIR;
  } else {
    if (disk) content.reserve((static_cast<size_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow);
    char buffer[65536];
    for (;;) {
      DWORD n = 0;
      if (!::ReadFile(handle, buffer, sizeof buffer, &n, nullptr)) {
        // A pipe whose writer is gone has simply ended.
        if (::GetLastError() != ERROR_BROKEN_PIPE) err = LastWindowsErrno();
        break;
      }
      if (n == 0) break;
      content.append(buffer, n);
    }
  }
  ::CloseHandle(handle);
  if (err != 0) throw fail(err);
  return content;
}

}  // namespace msg
