/*
 * Translates Windows error codes to errno values by a linear search through one table.
 * LastWindowsErrno feeds it the calling thread's last error, so it has to be called before another
 * system call can replace that value.
 */
#include "msgcore/platform/WindowsError.h"

#include <windows.h>

#include <cerrno>

namespace msg {
namespace {

struct WindowsErrno {
  DWORD code;
  int err;
};

// Several codes may share one errno, so the table cannot be read backwards. The first match wins:
// a second row for the same code would have no effect.
constexpr WindowsErrno kErrnos[] = {
    {ERROR_FILE_NOT_FOUND, ENOENT},
    {ERROR_PATH_NOT_FOUND, ENOENT},
    {ERROR_INVALID_DRIVE, ENOENT},
    {ERROR_BAD_NETPATH, ENOENT},
    {ERROR_BAD_NET_NAME, ENOENT},
    {ERROR_BAD_PATHNAME, ENOENT},
    {ERROR_ACCESS_DENIED, EACCES},
    {ERROR_INVALID_ACCESS, EACCES},
    {ERROR_PRIVILEGE_NOT_HELD, EPERM},
    {ERROR_SHARING_VIOLATION, EBUSY},
    {ERROR_LOCK_VIOLATION, EBUSY},
    {ERROR_BUSY, EBUSY},
    {ERROR_WRITE_PROTECT, EROFS},
    {ERROR_DISK_FULL, ENOSPC},
    {ERROR_HANDLE_DISK_FULL, ENOSPC},
    {ERROR_CRC, EIO},
    {ERROR_READ_FAULT, EIO},
    {ERROR_WRITE_FAULT, EIO},
    {ERROR_GEN_FAILURE, EIO},
    {ERROR_DIRECTORY, ENOTDIR},
    {ERROR_FILE_EXISTS, EEXIST},
    {ERROR_ALREADY_EXISTS, EEXIST},
    {ERROR_TOO_MANY_OPEN_FILES, EMFILE},
    {ERROR_NOT_ENOUGH_MEMORY, ENOMEM},
    {ERROR_OUTOFMEMORY, ENOMEM},
    {ERROR_FILE_TOO_LARGE, EFBIG},
    {ERROR_FILENAME_EXCED_RANGE, ENAMETOOLONG},
    {ERROR_CANT_RESOLVE_FILENAME, ELOOP},
    {ERROR_NOT_SAME_DEVICE, EXDEV},
    {ERROR_INVALID_PARAMETER, EINVAL},
    {ERROR_INVALID_NAME, EINVAL},
    {ERROR_NO_UNICODE_TRANSLATION, EILSEQ},
    {ERROR_NOT_SUPPORTED, EOPNOTSUPP},
    {ERROR_BROKEN_PIPE, EPIPE},
    {ERROR_NO_DATA, EPIPE},
    {ERROR_OPERATION_ABORTED, EINTR},
    {ERROR_SEM_TIMEOUT, ETIMEDOUT},
};

}  // namespace

int ErrnoFromWindowsError(unsigned long code) {
  for (const WindowsErrno& entry : kErrnos) {
    if (entry.code == code) return entry.err;
  }
  // EIO stands for an unlisted code, so the result is an errno even when the code was 0, and must
  // not be taken as a test for success.
  return EIO;
}

int LastWindowsErrno() { return ErrnoFromWindowsError(::GetLastError()); }

}  // namespace msg
