#include <windows.h>

#include <cstdio>

#include "msgcore/platform/FileLock.h"
#include "msgcore/platform/ReadOnlyFile.h"
#include "msgcore/platform/WindowsPath.h"

namespace msg {
namespace {

// The volume and index of the regular file that `path` names, opened for update
// without waiting; false when it cannot be opened so or is no regular file.
bool IdentityOf(const std::wstring& path, BY_HANDLE_FILE_INFORMATION& info) {
  const DWORD attributes = ::GetFileAttributesW(path.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0) {
    return false;  // refused by the rewrite, as a file that cannot be opened for update
  }
  HANDLE handle = ::CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, 0, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return false;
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

FileLock::FileLock(const std::string& path) {
  if (path.empty()) return;
  std::wstring wide;
  try {
    wide = WidePath(path);
  } catch (...) {
    return;  // no file has that name: the rewrite refuses it
  }
  // Each round either locks the file the path names or sees that it was replaced
  // while this process waited, as on POSIX systems.
  for (int round = 0; round < 1000; ++round) {
    BY_HANDLE_FILE_INFORMATION held{};
    if (!IdentityOf(wide, held)) return;
    wchar_t name[96];
    std::swprintf(name, sizeof name / sizeof name[0], L"Local\\msgedit-lock-%08lx-%08lx%08lx",
                  held.dwVolumeSerialNumber, held.nFileIndexHigh, held.nFileIndexLow);
    HANDLE mutex = ::CreateMutexW(nullptr, FALSE, name);
    if (mutex == nullptr) return;
    // An owner that ended without releasing leaves the mutex abandoned, and ours.
    const DWORD waited = ::WaitForSingleObject(mutex, INFINITE);
    if (waited != WAIT_OBJECT_0 && waited != WAIT_ABANDONED) {
      ::CloseHandle(mutex);
      return;
    }
    BY_HANDLE_FILE_INFORMATION now{};
    if (IdentityOf(wide, now) && SameFile(now, held)) {
      held_ = reinterpret_cast<NativeFile>(mutex);
      return;
    }
    ::ReleaseMutex(mutex);
    ::CloseHandle(mutex);
    if (!IdentityOf(wide, now)) return;  // gone or no longer writable
  }
}

std::unique_ptr<ReadOnlyFile> FileLock::OpenLocked(const std::string& path) const {
  return std::make_unique<ReadOnlyFile>(path);
}

FileLock::~FileLock() {
  if (held_ != kNoFile) {
    const HANDLE mutex = reinterpret_cast<HANDLE>(held_);
    ::ReleaseMutex(mutex);
    ::CloseHandle(mutex);
  }
}

}  // namespace msg
