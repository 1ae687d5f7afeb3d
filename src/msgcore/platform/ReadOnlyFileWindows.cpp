/*
 * Does with Windows handles what the class promises for files: the constructors take a handle,
 * Inspect refuses what is no disk file and records size, attributes and write time, and the reads
 * go through ReadSome, which names its offset in each call. Failures of the system leave through
 * Fail as errno values, so callers see the same errors as on other systems.
 */
#include <windows.h>

#include <cerrno>

#include "msgcore/error/MsgError.h"
#include "msgcore/platform/LargeBuffer.h"
#include "msgcore/platform/ReadOnlyFile.h"
#include "msgcore/platform/WindowsError.h"
#include "msgcore/platform/WindowsFileTime.h"
#include "msgcore/platform/WindowsPath.h"

namespace msg {
namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
// One ReadFile moves at most this much, so that the count fits a DWORD.
constexpr size_t kMaxRead = size_t{1} << 30;

HANDLE Native(NativeFile file) { return reinterpret_cast<HANDLE>(file); }

}  // namespace

ReadOnlyFile::ReadOnlyFile(const std::string& path) : path_(path), owned_(true) {
  // Backup semantics open a folder too, so that it is refused in its own words.
  HANDLE handle = ::CreateFileW(WidePath(path).c_str(), GENERIC_READ, kShareAll, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) Fail(LastWindowsErrno());
  fd_ = reinterpret_cast<NativeFile>(handle);
  Inspect();
}

ReadOnlyFile::ReadOnlyFile(FileHandle file, const std::string& path)
    : path_(path), fd_(file.Release()), owned_(true) {
  Inspect();
}

ReadOnlyFile::ReadOnlyFile(NativeFile file, const std::string& path) : path_(path), fd_(file) {
  Inspect();
}

ReadOnlyFile::~ReadOnlyFile() {
  if (owned_ && fd_ != kNoFile) ::CloseHandle(Native(fd_));
}

void ReadOnlyFile::Inspect() {
  const HANDLE handle = Native(fd_);
  // The type is asked first, so that a pipe or console is refused as NotRegularFile, not with
  // whatever error the file information call would give for it.
  if (::GetFileType(handle) != FILE_TYPE_DISK) Fail(0);
  BY_HANDLE_FILE_INFORMATION info{};
  if (!::GetFileInformationByHandle(handle, &info)) Fail(LastWindowsErrno());
  if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) Fail(EISDIR);
  // Windows gives the size in two 32-bit halves, and the high one must be widened before the
  // shift: high 1 and low 5 make 4294967301 bytes.
  size_ = (static_cast<uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
  metadata_ = {0, 0, 0, info.dwFileAttributes};
  const UnixTime written =
      FromFileTime(info.ftLastWriteTime.dwLowDateTime, info.ftLastWriteTime.dwHighDateTime);
  mtimeSeconds_ = written.seconds;
  mtimeNanoseconds_ = written.nanoseconds;
}

// An owned handle is closed here since no destructor runs for a constructor that throws; fd_ is
// cleared so that a later destructor does not close it twice. An err of 0 selects NotRegularFile.
void ReadOnlyFile::Fail(int err) {
  if (owned_ && fd_ != kNoFile) ::CloseHandle(Native(fd_));
  fd_ = kNoFile;
  if (err == 0) throw MsgError(ErrorKind::NotRegularFile, ErrorDetails().Path(path_));
  throw MsgError(ErrorKind::CannotRead, ErrorDetails().Path(path_).System(err));
}

namespace {

// Reads up to `count` bytes at `offset`; 0 at the end of the file, -1 on failure.
int64_t ReadSome(HANDLE handle, uint64_t offset, uint8_t* out, size_t count) {
  // The structure carries the offset of this read in two halves: 0x140000000 becomes Offset
  // 0x40000000 and OffsetHigh 1.
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>(offset);
  at.OffsetHigh = static_cast<DWORD>(offset >> 32);
  DWORD got = 0;
  const DWORD want = static_cast<DWORD>(count < kMaxRead ? count : kMaxRead);
  if (!::ReadFile(handle, out, want, &got, &at)) {
    // With an offset given, a read that starts at the end fails with ERROR_HANDLE_EOF, which is an
    // ordinary end here. After -1 the caller still reads the last error, so no other system call
    // may come between.
    return ::GetLastError() == ERROR_HANDLE_EOF ? 0 : -1;
  }
  return got;
}

}  // namespace

void ReadOnlyFile::ReadAt(uint64_t offset, uint8_t* out, size_t count) {
  size_t got = 0;
  while (got < count) {
    const int64_t n = ReadSome(Native(fd_), offset + got, out + got, count - got);
    if (n < 0) Fail(LastWindowsErrno());
    if (n == 0) {
      throw MsgError(ErrorKind::FileShrank, ErrorDetails().Path(path_).Offset(offset + got));
    }
    got += static_cast<size_t>(n);
  }
}

// The size seen at opening is the upper bound; a file that ends sooner gives a shorter vector,
// where ReadAt would throw FileShrank.
std::vector<uint8_t> ReadOnlyFile::ReadAll() {
  std::vector<uint8_t> out;
  ReserveLarge(out, static_cast<size_t>(size_));
  out.resize(static_cast<size_t>(size_));
  size_t got = 0;
  while (got < out.size()) {
    const int64_t n = ReadSome(Native(fd_), got, out.data() + got, out.size() - got);
    if (n < 0) Fail(LastWindowsErrno());
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  out.resize(got);
  return out;
}

}  // namespace msg
