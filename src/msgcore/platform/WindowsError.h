#pragma once

namespace msg {

// The errno value that names the same reason as a Windows error code (GetLastError),
// so that failures carry one kind of system error on every platform and
// SystemErrorText words them alike. A code with no counterpart gives EIO.
int ErrnoFromWindowsError(unsigned long code);

// ErrnoFromWindowsError(GetLastError()).
int LastWindowsErrno();

}  // namespace msg
