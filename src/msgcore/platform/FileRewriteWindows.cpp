#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <optional>
#include <random>
#include <utility>
#include <vector>

#include "msgcore/error/MsgError.h"
#include "msgcore/platform/FileRewrite.h"
#include "msgcore/platform/ReadOnlyFile.h"
#include "msgcore/platform/WindowsError.h"
#include "msgcore/platform/WindowsFileTime.h"
#include "msgcore/platform/WindowsPath.h"

namespace msg {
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

// Owns a file handle and closes it on every path out.
class Handle {
 public:
  explicit Handle(HANDLE handle) : handle_(handle) {}
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  ~Handle() {
    if (valid()) ::CloseHandle(handle_);
  }
  HANDLE get() const { return handle_; }
  bool valid() const { return handle_ != INVALID_HANDLE_VALUE; }
  bool Close() {
    HANDLE handle = handle_;
    handle_ = INVALID_HANDLE_VALUE;
    return ::CloseHandle(handle) != 0;
  }

 private:
  HANDLE handle_;
};

// A read-only file is refused even where the system would open it for writing (an
// administrator, or wine run as root): on Windows it is how a user protects a file.
HANDLE OpenForUpdate(const std::wstring& path) {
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
void WritePieces(HANDLE file, const std::string& shown, const ContentPieces& pieces) {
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

// Writes `pieces`, one after the other, as the new content of `target` with the
// attributes `attributes`:
// temporary file in the same folder, flushed to disk, moved over the original with
// the move itself written through. A read-only attribute is set once the content is
// in place: a read-only file can be neither written nor replaced.
void ReplaceContent(const std::wstring& target, const std::string& shown,
                    const ContentPieces& pieces, DWORD attributes, WrittenFile* written) {
  const std::wstring folder = FolderOf(target);
  const std::wstring prefix = TempPrefix(LeafOf(target));
  RemoveStaleTemps(folder, prefix);
  std::wstring tmpPath;
  Handle tmp(CreateTemp(folder, prefix, tmpPath));
  if (!tmp.valid()) Throw(ErrorKind::CannotCreateTemp, shown, LastWindowsErrno());
  const DWORD kept = attributes & kKeptAttributes;
  WrittenFile made;
  try {
    WritePieces(tmp.get(), shown, pieces);
    if (!::FlushFileBuffers(tmp.get())) Throw(ErrorKind::WriteFailed, shown, LastWindowsErrno());
    BY_HANDLE_FILE_INFORMATION info{};
    if (!::GetFileInformationByHandle(tmp.get(), &info)) {
      Throw(ErrorKind::WriteFailed, shown, LastWindowsErrno());
    }
    made.size = (static_cast<uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    const UnixTime time =
        FromFileTime(info.ftLastWriteTime.dwLowDateTime, info.ftLastWriteTime.dwHighDateTime);
    made.mtimeSeconds = time.seconds;
    made.mtimeNanoseconds = time.nanoseconds;
    if (!tmp.Close()) Throw(ErrorKind::WriteFailed, shown, LastWindowsErrno());
    const DWORD beforeMove = kept & ~DWORD{FILE_ATTRIBUTE_READONLY};
    if (!::SetFileAttributesW(tmpPath.c_str(),
                              beforeMove != 0 ? beforeMove : FILE_ATTRIBUTE_NORMAL)) {
      Throw(ErrorKind::CannotSetMode, shown, LastWindowsErrno());
    }
    // A read-only file in the way (an old backup) is replaced as on POSIX systems,
    // where only the folder's permissions matter.
    const DWORD old = ::GetFileAttributesW(target.c_str());
    if (old != INVALID_FILE_ATTRIBUTES && (old & FILE_ATTRIBUTE_DIRECTORY) == 0 &&
        (old & FILE_ATTRIBUTE_READONLY) != 0) {
      ::SetFileAttributesW(target.c_str(), old & ~DWORD{FILE_ATTRIBUTE_READONLY});
    }
    if (!ReplaceWithRetries(tmpPath, target)) {
      const int err = LastWindowsErrno();
      if (old != INVALID_FILE_ATTRIBUTES && (old & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        ::SetFileAttributesW(target.c_str(), old);
      }
      Throw(ErrorKind::CannotReplace, shown, err);
    }
  } catch (...) {
    if (tmp.valid()) tmp.Close();
    ::DeleteFileW(tmpPath.c_str());
    throw;
  }
  if (written != nullptr) *written = made;
  if ((kept & FILE_ATTRIBUTE_READONLY) != 0 && !::SetFileAttributesW(target.c_str(), kept)) {
    Throw(ErrorKind::WrittenUnconfirmed, shown, LastWindowsErrno());
  }
}

// The file that the open `handle` reached through `path`: links (reparse points)
// resolved, so that the link stays and its target is replaced.
std::wstring ResolveLinks(HANDLE handle, const std::wstring& path, uint32_t attributes,
                          const std::string& shown) {
  if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
    const DWORD linkAttributes = ::GetFileAttributesW(path.c_str());
    if (linkAttributes == INVALID_FILE_ATTRIBUTES ||
        (linkAttributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
      return path;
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

}  // namespace

bool RewriteFileFrom(const std::string& path,
                     const std::function<ContentPieces(ReadOnlyFile& old)>& compose,
                     WrittenFile* written) {
  if (path.empty()) return false;
  std::wstring wide;
  try {
    wide = WidePath(path);
  } catch (const MsgError&) {
    return false;
  }
  std::wstring target;
  ContentPieces pieces;
  DWORD attributes = 0;
  {
    // Closed before the replace: a file that is open cannot be replaced.
    Handle handle(OpenForUpdate(wide));
    if (!handle.valid()) return false;
    ReadOnlyFile file(handle.get(), path);
    attributes = file.attributes();
    target = ResolveLinks(handle.get(), wide, attributes, path);
    pieces = compose(file);
  }
  ReplaceContent(target, path, pieces, attributes, written);
  return true;
}

// Held in memory until Commit, and the file is open only while Commit reads what it
// keeps of it: on Windows a file that is open cannot be replaced, by this rewrite or
// by another program while the content is made. Windows users' files are the game's,
// far smaller than the memory this takes.
struct StreamedRewrite::State {
  std::string path;
  std::wstring wide;
  std::wstring target;
  DWORD attributes = 0;
  std::unique_ptr<Handle> file;
  std::optional<ReadOnlyFile> old;
  std::vector<uint8_t> content;
};

StreamedRewrite::StreamedRewrite() = default;
StreamedRewrite::~StreamedRewrite() = default;

bool StreamedRewrite::Open(const std::string& path) {
  if (path.empty()) return false;
  auto state = std::make_unique<State>();
  try {
    state->wide = WidePath(path);
  } catch (const MsgError&) {
    return false;
  }
  state->path = path;
  {
    Handle handle(OpenForUpdate(state->wide));
    if (!handle.valid()) return false;
    const ReadOnlyFile file(handle.get(), path);
    state->attributes = file.attributes();
    state->target = ResolveLinks(handle.get(), state->wide, state->attributes, path);
  }
  state_ = std::move(state);
  return true;
}

ReadOnlyFile& StreamedRewrite::old() {
  State& s = *state_;
  if (!s.old) {
    s.file = std::make_unique<Handle>(OpenForUpdate(s.wide));
    if (!s.file->valid()) {
      throw MsgError(ErrorKind::CannotRead, ErrorDetails().Path(s.path).System(LastWindowsErrno()));
    }
    s.old.emplace(s.file->get(), s.path);
  }
  return *s.old;
}

uint64_t StreamedRewrite::size() const { return state_->content.size(); }

void StreamedRewrite::Append(std::span<const uint8_t> bytes) {
  state_->content.insert(state_->content.end(), bytes.begin(), bytes.end());
}

void StreamedRewrite::WriteAt(uint64_t offset, std::span<const uint8_t> bytes) {
  std::copy(bytes.begin(), bytes.end(),
            state_->content.begin() + static_cast<std::ptrdiff_t>(offset));
}

void StreamedRewrite::ReadAt(uint64_t offset, std::span<uint8_t> into) {
  std::copy_n(state_->content.begin() + static_cast<std::ptrdiff_t>(offset), into.size(),
              into.begin());
}

void StreamedRewrite::Commit(WrittenFile* written) {
  State& s = *state_;
  s.old.reset();
  s.file.reset();
  ReplaceContent(s.target, s.path, {s.content}, s.attributes, written);
}

bool CanOpenForUpdate(const std::string& path) {
  if (path.empty()) return false;
  try {
    Handle handle(OpenForUpdate(WidePath(path)));
    return handle.valid();
  } catch (const MsgError&) {
    return false;
  }
}

void CopyFileReplacing(const std::string& source, const std::string& target) {
  std::vector<uint8_t> bytes;
  DWORD attributes = 0;
  {
    ReadOnlyFile file(source);
    attributes = file.attributes();
    bytes = file.ReadAll();
  }
  // A link at the backup path is replaced by the copy, never written through.
  ReplaceContent(WidePath(target), target, {bytes}, attributes, nullptr);
}

// Always a copy on Windows, as the platform's own backups are.
FileBackup::FileBackup(std::string source, std::string target)
    : source_(std::move(source)), target_(std::move(target)) {
  CopyFileReplacing(source_, target_);
}

FileBackup::~FileBackup() = default;

void WriteFileReplacing(const std::string& path, const std::vector<uint8_t>& bytes) {
  const std::wstring wide = WidePath(path);
  DWORD attributes = ::GetFileAttributesW(wide.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    attributes = FILE_ATTRIBUTE_ARCHIVE;
  }
  ReplaceContent(wide, path, {bytes}, attributes, nullptr);
}

}  // namespace msg
