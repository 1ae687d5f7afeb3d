#include <windows.h>

#include <algorithm>
#include <cerrno>

#include "msgcore/error/MsgError.h"
#include "msgcore/platform/InputFile.h"
#include "msgcore/platform/ReadToEnd.h"
#include "msgcore/platform/WindowsError.h"
#include "msgcore/platform/WindowsPath.h"

namespace msg {

ByteBuffer ReadInputFile(const std::string& path) {
  auto fail = [&](int err) {
    return MsgError(ErrorKind::CannotRead, ErrorDetails().Path(path).System(err));
  };
  // Backup semantics open a folder too, so that it is refused in its own words.
  HANDLE handle = ::CreateFileW(WidePath(path).c_str(), GENERIC_READ,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) throw fail(LastWindowsErrno());
  ByteBuffer content;
  int err = 0;
  BY_HANDLE_FILE_INFORMATION info{};
  const bool disk = ::GetFileType(handle) == FILE_TYPE_DISK;
  if (disk && !::GetFileInformationByHandle(handle, &info)) {
    err = LastWindowsErrno();
  } else if (disk && (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    err = EISDIR;
  } else {
    const size_t expected =
        disk ? ((static_cast<size_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow) + 1
             : size_t{65536};
    ReadToEnd(content, expected, [&](uint8_t* into, size_t room) -> std::ptrdiff_t {
      // ReadFile takes at most 4 GB - 1 at a time.
      const auto ask = static_cast<DWORD>(std::min<size_t>(room, 0x7FFFFFFF));
      DWORD n = 0;
      if (::ReadFile(handle, into, ask, &n, nullptr)) return n;
      // A pipe whose writer is gone has simply ended.
      if (::GetLastError() == ERROR_BROKEN_PIPE) return 0;
      err = LastWindowsErrno();
      return -1;
    });
  }
  ::CloseHandle(handle);
  if (err != 0) throw fail(err);
  return content;
}

}  // namespace msg
