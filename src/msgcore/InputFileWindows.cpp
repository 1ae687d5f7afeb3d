#include <windows.h>

#include <algorithm>
#include <cerrno>

#include "msgcore/InputFile.h"
#include "msgcore/MsgError.h"
#include "msgcore/WindowsError.h"
#include "msgcore/WindowsPath.h"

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
    // One byte more than a file on disk holds, so that its end is seen without the
    // buffer growing; a pipe's buffer grows as it fills. ReadFile takes at most
    // 4 GB - 1 at a time.
    size_t room = disk ? ((static_cast<size_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow) + 1
                       : size_t{65536};
    ReserveLarge(content, room);
    for (;;) {
      if (content.size() == room) {
        room *= 2;
        content.reserve(room);
      }
      const size_t have = content.size();
      content.resize(room);
      const DWORD ask = static_cast<DWORD>(std::min<size_t>(room - have, 0x7FFFFFFF));
      DWORD n = 0;
      const bool read = ::ReadFile(handle, content.data() + have, ask, &n, nullptr);
      content.resize(have + (read ? n : 0));
      if (!read) {
        // A pipe whose writer is gone has simply ended.
        if (::GetLastError() != ERROR_BROKEN_PIPE) err = LastWindowsErrno();
        break;
      }
      if (n == 0) break;
    }
  }
  ::CloseHandle(handle);
  if (err != 0) throw fail(err);
  return content;
}

}  // namespace msg
