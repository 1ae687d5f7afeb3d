#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <random>
#include <vector>

#include "msgcore/error/MsgError.h"
#include "msgcore/platform/FileSystem.h"
#include "msgcore/platform/ReadOnlyFile.h"
#include "msgcore/platform/WindowsError.h"
#include "msgcore/platform/WindowsFileTime.h"
#include "msgcore/platform/WindowsPath.h"

namespace msg {
namespace fs = std::filesystem;
namespace {

// Moves `from` over `to`. A file that another process has open for a moment cannot be
// replaced (another msgtool reading which file the path names before it waits for
// the lock, an indexer, a virus scanner): the move is tried again for up to two
// seconds. False with the last failure in GetLastError.
bool ReplaceWithRetries(const std::wstring& from, const std::wstring& to) {
  for (int attempt = 0;; ++attempt) {
    if (::MoveFileExW(from.c_str(), to.c_str(),
                      MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
      return true;
    }
    const DWORD failure = ::GetLastError();
    if ((failure != ERROR_ACCESS_DENIED && failure != ERROR_SHARING_VIOLATION) || attempt == 100) {
      ::SetLastError(failure);
      return false;
    }
    ::Sleep(20);
  }
}

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
// The attributes a rewritten file takes over from the file it replaces.
constexpr DWORD kKeptAttributes = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN |
                                  FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                                  FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
constexpr DWORD kMaxWrite = DWORD{1} << 30;

[[noreturn]] void Throw(ErrorKind kind, const std::string& path, int err) {
  throw MsgError(kind, ErrorDetails().Path(path).System(err));
}

HANDLE Native(NativeFile file) { return reinterpret_cast<HANDLE>(file); }

// A read-only file is refused even where the system would open it for writing (an
// administrator, or wine run as root): on Windows it is how a user protects a file.
HANDLE OpenWideForUpdate(const std::wstring& path) {
  const DWORD attributes = ::GetFileAttributesW(path.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0) {
    ::SetLastError(ERROR_ACCESS_DENIED);
    return INVALID_HANDLE_VALUE;
  }
  return ::CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, kShareAll, nullptr,
                       OPEN_EXISTING, 0, nullptr);
}

void WriteAll(HANDLE handle, const std::string& path, std::span<const uint8_t> bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const size_t left = bytes.size() - done;
    DWORD n = 0;
    if (!::WriteFile(handle, bytes.data() + done,
                     left < kMaxWrite ? static_cast<DWORD>(left) : kMaxWrite, &n, nullptr)) {
      Throw(ErrorKind::WriteFailed, path, LastWindowsErrno());
    }
    if (n == 0) Throw(ErrorKind::WriteFailed, path, EIO);
    done += n;
  }
}

// The folder part of a path, with its separator ("" for a bare name).
std::wstring FolderOf(const std::wstring& path) {
  const size_t slash = path.find_last_of(L"\\/:");
  return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash + 1);
}

std::wstring LeafOf(const std::wstring& path) {
  const size_t slash = path.find_last_of(L"\\/:");
  return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

// The prefix of the temporary files that rewrites of `leaf` make beside it; a name is
// the prefix and six more characters, as on POSIX systems.
std::wstring TempPrefix(const std::wstring& leaf) { return L"." + leaf + L".msgedit-"; }

// Removes what earlier rewrites of the same file left when they were killed before
// their rename; the caller holds the file's lock.
void RemoveStaleTemps(const std::wstring& folder, const std::wstring& prefix) {
  WIN32_FIND_DATAW found{};
  HANDLE search = ::FindFirstFileW((folder + prefix + L"*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return;
  do {
    const std::wstring name = found.cFileName;
    if (name.size() == prefix.size() + 6 && name.compare(0, prefix.size(), prefix) == 0 &&
        (found.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) == 0) {
      ::DeleteFileW((folder + name).c_str());
    }
  } while (::FindNextFileW(search, &found));
  ::FindClose(search);
}

// A new, empty temporary file beside `target`; `made` receives its path.
HANDLE CreateTemp(const std::wstring& folder, const std::wstring& prefix, std::wstring& made) {
  static constexpr wchar_t kLetters[] =
      L"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::random_device seed;
  std::mt19937 pick(seed());
  std::uniform_int_distribution<size_t> letter(0, 61);
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::wstring name = folder + prefix;
    for (int k = 0; k < 6; ++k) name += kLetters[letter(pick)];
    HANDLE handle = ::CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                  CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle != INVALID_HANDLE_VALUE) {
      made = name;
      return handle;
    }
    if (::GetLastError() != ERROR_FILE_EXISTS) return INVALID_HANDLE_VALUE;
  }
  ::SetLastError(ERROR_FILE_EXISTS);
  return INVALID_HANDLE_VALUE;
}

// Small pieces are gathered into one write: a block made of old and new texts side by
// side can come in a hundred thousand pieces, and a write each would cost more than the
// bytes.
void WriteGathered(HANDLE file, const std::string& shown,
                   const std::vector<std::span<const uint8_t>>& pieces) {
  constexpr size_t kGather = size_t{1} << 20;
  std::vector<uint8_t> gathered;
  for (std::span<const uint8_t> piece : pieces) {
    if (gathered.size() + piece.size() > kGather && !gathered.empty()) {
      WriteAll(file, shown, gathered);
      gathered.clear();
    }
    if (piece.size() >= kGather) {
      WriteAll(file, shown, piece);
    } else {
      gathered.insert(gathered.end(), piece.begin(), piece.end());
    }
  }
  if (!gathered.empty()) WriteAll(file, shown, gathered);
}

}  // namespace

const bool kOpenFilesCanBeReplaced = false;

FileHandle& FileHandle::operator=(FileHandle&& other) noexcept {
  if (this != &other) {
    if (valid()) ::CloseHandle(Native(file_));
    file_ = other.Release();
  }
  return *this;
}

FileHandle::~FileHandle() {
  if (valid()) ::CloseHandle(Native(file_));
}

bool FileHandle::Close() { return ::CloseHandle(Native(Release())) != 0; }

fs::path NativePath(const std::string& utf8) { return fs::path(WidePath(utf8)); }

std::string Utf8Path(const fs::path& native) { return Utf8FromWide(native.native()); }

int LastSystemError() { return LastWindowsErrno(); }

std::string CLibraryErrorText(int err) {
  char buffer[256] = {};
  return strerror_s(buffer, sizeof buffer, err) == 0 ? buffer : "";
}

std::string CLibraryFileName(const std::string& path) {
  const bool ascii = std::all_of(path.begin(), path.end(),
                                 [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  if (ascii) return path;
  std::wstring wide;
  try {
    wide = WidePath(path);
  } catch (const MsgError&) {
    return path;
  }
  std::wstring shortName(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n =
        ::GetShortPathNameW(wide.c_str(), shortName.data(), static_cast<DWORD>(shortName.size()));
    if (n == 0) return path;
    if (n < shortName.size()) {
      shortName.resize(n);
      break;
    }
    shortName.resize(n + 1);
  }
  if (!std::all_of(shortName.begin(), shortName.end(), [](wchar_t c) { return c < 0x80; })) {
    return path;
  }
  return Utf8FromWide(shortName);
}

std::string ProgramFolder() {
  std::wstring name(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = ::GetModuleFileNameW(nullptr, name.data(), static_cast<DWORD>(name.size()));
    if (n == 0) throw MsgError(ErrorKind::CannotRead, ErrorDetails().System(LastSystemError()));
    // A name that fills the buffer may have been cut.
    if (n < name.size()) {
      name.resize(n);
      break;
    }
    name.resize(name.size() * 2);
  }
  return Utf8FromWide(name.substr(0, name.find_last_of(L"\\/")));
}

FileHandle OpenForUpdate(const std::string& path, int* err) {
  const auto fail = [&](int reason) {
    if (err != nullptr) *err = reason;
    return FileHandle();
  };
  if (path.empty()) return fail(ENOENT);
  std::wstring wide;
  try {
    wide = WidePath(path);
  } catch (const MsgError&) {
    return fail(EILSEQ);
  }
  HANDLE handle = OpenWideForUpdate(wide);
  if (handle == INVALID_HANDLE_VALUE) return fail(LastWindowsErrno());
  return FileHandle(reinterpret_cast<NativeFile>(handle));
}

// The file that the open file reached through `path`: links (reparse points)
// resolved.
fs::path ResolveLinks(const ReadOnlyFile& file, const std::string& path) {
  const HANDLE handle = Native(file.native());
  const uint32_t attributes = file.metadata().attributes;
  const std::wstring wide = WidePath(path);
  const std::string& shown = path;
  if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
    const DWORD linkAttributes = ::GetFileAttributesW(wide.c_str());
    if (linkAttributes == INVALID_FILE_ATTRIBUTES ||
        (linkAttributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
      return wide;
    }
  }
  std::wstring resolved(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n =
        ::GetFinalPathNameByHandleW(handle, resolved.data(), static_cast<DWORD>(resolved.size()),
                                    FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (n == 0) Throw(ErrorKind::CannotResolveLink, shown, LastWindowsErrno());
    if (n < resolved.size()) {
      resolved.resize(n);
      return resolved;
    }
    resolved.resize(n + 1);
  }
}

FileMetadata MetadataForReplacing(const fs::path& path) {
  DWORD attributes = ::GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    attributes = FILE_ATTRIBUTE_ARCHIVE;
  }
  return {0, 0, 0, attributes};
}

TempFile::TempFile(const fs::path& target, const std::string& shown) : shown_(shown) {
  const std::wstring folder = FolderOf(target.native());
  const std::wstring prefix = TempPrefix(LeafOf(target.native()));
  RemoveStaleTemps(folder, prefix);
  std::wstring made;
  file_ = FileHandle(reinterpret_cast<NativeFile>(CreateTemp(folder, prefix, made)));
  if (!file_.valid()) Throw(ErrorKind::CannotCreateTemp, shown, LastWindowsErrno());
  path_ = made;
}

TempFile::~TempFile() {
  if (replaced_) return;
  if (file_.valid()) file_.Close();
  ::DeleteFileW(path_.c_str());
}

void TempFile::WritePieces(const std::vector<std::span<const uint8_t>>& pieces) {
  WriteGathered(Native(file_.get()), shown_, pieces);
}

void TempFile::WriteAt(uint64_t offset, std::span<const uint8_t> bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const size_t left = bytes.size() - done;
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(offset + done);
    at.OffsetHigh = static_cast<DWORD>((offset + done) >> 32);
    DWORD n = 0;
    if (!::WriteFile(Native(file_.get()), bytes.data() + done,
                     left < kMaxWrite ? static_cast<DWORD>(left) : kMaxWrite, &n, &at)) {
      Throw(ErrorKind::WriteFailed, shown_, LastWindowsErrno());
    }
    if (n == 0) Throw(ErrorKind::WriteFailed, shown_, EIO);
    done += n;
  }
}

void TempFile::ReadAt(uint64_t offset, std::span<uint8_t> into) {
  size_t done = 0;
  while (done < into.size()) {
    const size_t left = into.size() - done;
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(offset + done);
    at.OffsetHigh = static_cast<DWORD>((offset + done) >> 32);
    DWORD n = 0;
    if (!::ReadFile(Native(file_.get()), into.data() + done,
                    left < kMaxWrite ? static_cast<DWORD>(left) : kMaxWrite, &n, &at)) {
      Throw(ErrorKind::CannotRead, shown_, LastWindowsErrno());
    }
    if (n == 0) Throw(ErrorKind::CannotRead, shown_, EIO);
    done += n;
  }
}

// Through this process: the whole file is read first.
void TempFile::CopyFrom(ReadOnlyFile& source, const std::string&) {
  const std::vector<uint8_t> bytes = source.ReadAll();
  WritePieces({bytes});
}

// The attributes are set once the file is closed; a read-only attribute only once the
// content is in place (ConfirmReplace): a read-only file can be neither written nor
// replaced.
WrittenFile TempFile::Finish(const FileMetadata& kept) {
  const HANDLE handle = Native(file_.get());
  if (!::FlushFileBuffers(handle)) Throw(ErrorKind::WriteFailed, shown_, LastWindowsErrno());
  BY_HANDLE_FILE_INFORMATION info{};
  if (!::GetFileInformationByHandle(handle, &info)) {
    Throw(ErrorKind::WriteFailed, shown_, LastWindowsErrno());
  }
  WrittenFile made;
  made.size = (static_cast<uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
  const UnixTime time =
      FromFileTime(info.ftLastWriteTime.dwLowDateTime, info.ftLastWriteTime.dwHighDateTime);
  made.mtimeSeconds = time.seconds;
  made.mtimeNanoseconds = time.nanoseconds;
  if (!file_.Close()) Throw(ErrorKind::WriteFailed, shown_, LastWindowsErrno());
  const DWORD beforeMove = (kept.attributes & kKeptAttributes) & ~DWORD{FILE_ATTRIBUTE_READONLY};
  if (!::SetFileAttributesW(path_.c_str(), beforeMove != 0 ? beforeMove : FILE_ATTRIBUTE_NORMAL)) {
    Throw(ErrorKind::CannotSetMode, shown_, LastWindowsErrno());
  }
  return made;
}

void TempFile::Replace(const fs::path& target) {
  const DWORD old = ::GetFileAttributesW(target.c_str());
  if (old != INVALID_FILE_ATTRIBUTES && (old & FILE_ATTRIBUTE_DIRECTORY) == 0 &&
      (old & FILE_ATTRIBUTE_READONLY) != 0) {
    ::SetFileAttributesW(target.c_str(), old & ~DWORD{FILE_ATTRIBUTE_READONLY});
  }
  if (!ReplaceWithRetries(path_.native(), target.native())) {
    const int err = LastWindowsErrno();
    if (old != INVALID_FILE_ATTRIBUTES && (old & FILE_ATTRIBUTE_DIRECTORY) == 0) {
      ::SetFileAttributesW(target.c_str(), old);
    }
    Throw(ErrorKind::CannotReplace, shown_, err);
  }
  replaced_ = true;
}

void ConfirmReplace(const fs::path& target, const FileMetadata& kept, const std::string& shown) {
  const DWORD attributes = kept.attributes & kKeptAttributes;
  if ((attributes & FILE_ATTRIBUTE_READONLY) != 0 &&
      !::SetFileAttributesW(target.c_str(), attributes)) {
    Throw(ErrorKind::WrittenUnconfirmed, shown, LastWindowsErrno());
  }
}

bool LinkReplacing(const std::string&, const std::string&) { return false; }

bool SharesName(const std::string&, const std::string&) { return false; }

}  // namespace msg
