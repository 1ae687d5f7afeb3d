#include <windows.h>

#include <cerrno>
#include <cstdio>

#include "msgcore/error/MsgError.h"
#include "msgcore/platform/FileLock.h"
#include "msgcore/platform/ReadOnlyFile.h"
#include "msgcore/platform/WaitForLock.h"
#include "msgcore/platform/WindowsPath.h"

namespace msg {
namespace {

// The volume and index of the regular file that `path` names, opened for update
// without waiting; false when it cannot be opened so (`err` then says why) or is no
// regular file (`err` 0, or EISDIR for a folder).
bool IdentityOf(const std::wstring& path, BY_HANDLE_FILE_INFORMATION& info, int& err) {
  const DWORD attributes = ::GetFileAttributesW(path.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    err = EISDIR;
    return false;
  }
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0) {
    err = EACCES;  // refused by the rewrite, as a file that cannot be opened for update
    return false;
  }
  HANDLE handle = ::CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, 0, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    err = LastSystemError();
    return false;
  }
  err = 0;
  const bool regular = ::GetFileType(handle) == FILE_TYPE_DISK &&
                       ::GetFileInformationByHandle(handle, &info) &&
                       (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
  ::CloseHandle(handle);
  return regular;
}

bool SameFile(const BY_HANDLE_FILE_INFORMATION& a, const BY_HANDLE_FILE_INFORMATION& b) {
  return a.dwVolumeSerialNumber == b.dwVolumeSerialNumber && a.nFileIndexHigh == b.nFileIndexHigh &&
         a.nFileIndexLow == b.nFileIndexLow;
}

}  // namespace

FileLock::FileLock(const std::string& path, const LockWait& wait) : limit_(wait.limit) {
  if (path.empty()) return;
  std::wstring wide;
  try {
    wide = WidePath(path);
  } catch (const MsgError& e) {
    error_ = e.details().systemError;  // no file has that name: the rewrite refuses it
    return;
  }
  // Each round either locks the file the path names or sees that it was replaced
  // while this process waited, as on POSIX systems.
  for (int round = 0; round < 1000; ++round) {
    BY_HANDLE_FILE_INFORMATION held{};
    if (!IdentityOf(wide, held, error_)) return;
    wchar_t name[96];
    std::swprintf(name, sizeof name / sizeof name[0], L"Local\\msgedit-lock-%08lx-%08lx%08lx",
                  held.dwVolumeSerialNumber, held.nFileIndexHigh, held.nFileIndexLow);
    HANDLE mutex = ::CreateMutexW(nullptr, FALSE, name);
    if (mutex == nullptr) {
      state_ = State::Failed;
      error_ = LastSystemError();
      return;
    }
    // A short wait in each try, so that the wait is told and bounded as on POSIX
    // systems. An owner that ended without releasing leaves the mutex abandoned, and ours.
    int waitError = 0;
    const LockWaitEnd end = WaitForLock(path, wait, [&] {
      const DWORD waited = ::WaitForSingleObject(mutex, 20);
      if (waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED) return LockTry::Got;
      if (waited == WAIT_TIMEOUT) return LockTry::Busy;
      waitError = LastSystemError();
      return LockTry::Failed;
    });
    if (end != LockWaitEnd::Got) {
      state_ = end == LockWaitEnd::TimedOut    ? State::TimedOut
               : end == LockWaitEnd::Cancelled ? State::Cancelled
                                               : State::Failed;
      error_ = waitError;
      ::CloseHandle(mutex);
      return;
    }
    BY_HANDLE_FILE_INFORMATION now{};
    if (IdentityOf(wide, now, error_) && SameFile(now, held)) {
      state_ = State::Held;
      file_ = reinterpret_cast<NativeFile>(mutex);
      return;
    }
    ::ReleaseMutex(mutex);
    ::CloseHandle(mutex);
    if (!IdentityOf(wide, now, error_)) return;  // gone or no longer writable
  }
  state_ = State::TimedOut;  // replaced again and again: as good as held by another
}

std::unique_ptr<ReadOnlyFile> FileLock::OpenLocked(const std::string& path) const {
  return std::make_unique<ReadOnlyFile>(path);
}

FileLock::~FileLock() {
  if (file_ != kNoFile) {
    const HANDLE mutex = reinterpret_cast<HANDLE>(file_);
    ::ReleaseMutex(mutex);
    ::CloseHandle(mutex);
  }
}

}  // namespace msg
