#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <random>
#include <vector>

#include "msgcore/error/MsgError.h"
#include "msgcore/platform/FileSystem.h"
#include "msgcore/platform/ReadOnlyFile.h"

namespace msg {
namespace fs = std::filesystem;
namespace {

constexpr const char* kTempInfix = ".msgedit-";

[[noreturn]] void Throw(ErrorKind kind, const std::string& path, int err) {
  throw MsgError(kind, ErrorDetails().Path(path).System(err));
}

int Fd(NativeFile file) { return static_cast<int>(file); }

void WriteAll(int fd, const std::string& path, std::span<const uint8_t> bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) Throw(ErrorKind::WriteFailed, path, n < 0 ? errno : EIO);
    done += static_cast<size_t>(n);
  }
}

// The prefix of the temporary files that rewrites of `leaf` make beside it; a name
// is the prefix and six characters from mkstemp.
std::string TempPrefix(const std::string& leaf) { return "." + leaf + kTempInfix; }

// The folder that holds `target`.
fs::path FolderOf(const fs::path& target) {
  fs::path dir = target.parent_path();
  return dir.empty() ? fs::path(".") : dir;
}

// Removes what earlier rewrites of the same file left when they were killed before
// their rename. The caller holds the file's lock, so no other rewrite of ours is
// writing one of them now.
void RemoveStaleTemps(const fs::path& dir, const std::string& prefix) {
  std::error_code ec;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.size() != prefix.size() + 6 || name.compare(0, prefix.size(), prefix) != 0) continue;
    std::error_code typeError;
    if (it->symlink_status(typeError).type() == fs::file_type::regular) {
      ::unlink(it->path().c_str());
    }
  }
}

// Gives the temporary file the original's owner and group (and then its permission
// bits, which a change of owner may clear). A process that may not give the file its
// owner refuses rather than leave the file to someone else.
void KeepOwnerAndMode(int fd, const std::string& shown, const FileMetadata& original) {
  struct stat made {};
  if (::fstat(fd, &made) != 0) Throw(ErrorKind::WriteFailed, shown, errno);
  const uid_t owner = made.st_uid == original.owner ? static_cast<uid_t>(-1) : original.owner;
  const gid_t group = made.st_gid == original.group ? static_cast<gid_t>(-1) : original.group;
  if ((owner != static_cast<uid_t>(-1) || group != static_cast<gid_t>(-1)) &&
      ::fchown(fd, owner, group) != 0) {
    Throw(ErrorKind::CannotKeepOwner, shown, errno);
  }
  if (::fchmod(fd, original.mode & 07777) != 0) Throw(ErrorKind::CannotSetMode, shown, errno);
}

// The rename is durable once the folder of `target` is flushed; a folder that cannot
// be opened (no read permission) still has the new content in place. Past the rename
// the file is the new one whatever happens: a failed flush is reported as such.
void FlushFolderOf(const fs::path& target, const std::string& shown) {
  FileHandle dir(::open(FolderOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.valid() && ::fsync(Fd(dir.get())) != 0 && errno != EINVAL) {
    Throw(ErrorKind::WrittenUnconfirmed, shown, errno);
  }
}

}  // namespace

const bool kOpenFilesCanBeReplaced = true;

FileHandle& FileHandle::operator=(FileHandle&& other) noexcept {
  if (this != &other) {
    if (valid()) ::close(Fd(file_));
    file_ = other.Release();
  }
  return *this;
}

FileHandle::~FileHandle() {
  if (valid()) ::close(Fd(file_));
}

bool FileHandle::Close() { return ::close(Fd(Release())) == 0; }

fs::path NativePath(const std::string& utf8) { return fs::path(utf8); }

std::string Utf8Path(const fs::path& native) { return native.string(); }

int LastSystemError() { return errno; }

namespace {

// strerror_r comes in two shapes: the GNU one returns the text, the POSIX one fills
// the buffer and returns 0.
[[maybe_unused]] const char* Chosen(const char* returned, const char*) { return returned; }
[[maybe_unused]] const char* Chosen(int returned, const char* buffer) {
  return returned == 0 ? buffer : nullptr;
}

}  // namespace

std::string CLibraryErrorText(int err) {
  char buffer[256] = {};
  const char* text = Chosen(strerror_r(err, buffer, sizeof buffer), buffer);
  return text != nullptr ? text : "";
}

std::string CLibraryFileName(const std::string& path) { return path; }

std::string ProgramFolder() {
  constexpr const char* kSelf = "/proc/self/exe";
  std::error_code error;
  const fs::path program = fs::read_symlink(kSelf, error);
  if (error)
    throw MsgError(ErrorKind::CannotRead, ErrorDetails().Path(kSelf).System(error.value()));
  return program.parent_path().string();
}

FileHandle OpenForUpdate(const std::string& path, int* err) {
  if (path.empty()) {
    if (err != nullptr) *err = ENOENT;
    return FileHandle();
  }
  FileHandle file(::open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC));
  if (!file.valid()) {
    if (err != nullptr) *err = errno;
    return file;
  }
  // Opened: reads may block again (a network file system's reads wait). A FIFO is
  // refused by ReadOnlyFile before any read.
  ::fcntl(Fd(file.get()), F_SETFL, ::fcntl(Fd(file.get()), F_GETFL) & ~O_NONBLOCK);
  return file;
}

fs::path ResolveLinks(const ReadOnlyFile&, const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
  std::error_code ec;
  fs::path resolved = fs::canonical(path, ec);
  if (ec) Throw(ErrorKind::CannotResolveLink, path, ec.value());
  return resolved;
}

FileMetadata MetadataForReplacing(const fs::path& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
    return {st.st_mode, st.st_uid, st.st_gid, 0};
  }
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return {S_IFREG | (0666 & ~mask), ::geteuid(), ::getegid(), 0};
}

TempFile::TempFile(const fs::path& target, const std::string& shown) : shown_(shown) {
  const fs::path dir = FolderOf(target);
  const std::string prefix = TempPrefix(target.filename().string());
  RemoveStaleTemps(dir, prefix);
  std::string tmpl = (dir / (prefix + "XXXXXX")).string();
  std::vector<char> name(tmpl.begin(), tmpl.end());
  name.push_back('\0');
  file_ = FileHandle(::mkstemp(name.data()));
  if (!file_.valid()) Throw(ErrorKind::CannotCreateTemp, shown, errno);
  path_ = name.data();
}

TempFile::~TempFile() {
  if (!replaced_) ::unlink(path_.c_str());
}

void TempFile::WritePieces(const std::vector<std::span<const uint8_t>>& pieces) {
  const int fd = Fd(file_.get());
  constexpr size_t kBatch = 1024;  // IOV_MAX on Linux
  std::vector<iovec> batch;
  batch.reserve(std::min(pieces.size(), kBatch));
  size_t next = 0;
  while (next < pieces.size()) {
    batch.clear();
    size_t bytes = 0;
    for (; next < pieces.size() && batch.size() < kBatch; ++next) {
      if (pieces[next].empty()) continue;
      batch.push_back({const_cast<uint8_t*>(pieces[next].data()), pieces[next].size()});
      bytes += pieces[next].size();
    }
    iovec* at = batch.data();
    auto left = static_cast<int>(batch.size());
    while (bytes != 0) {
      const ssize_t n = ::writev(fd, at, left);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) Throw(ErrorKind::WriteFailed, shown_, n < 0 ? errno : EIO);
      // A short write: step past what went out and go on from the first byte that did not.
      auto done = static_cast<size_t>(n);
      bytes -= done;
      while (left != 0 && done >= at->iov_len) {
        done -= at->iov_len;
        ++at;
        --left;
      }
      if (left != 0) {
        at->iov_base = static_cast<uint8_t*>(at->iov_base) + done;
        at->iov_len -= done;
      }
    }
  }
}

void TempFile::WriteAt(uint64_t offset, std::span<const uint8_t> bytes) {
  for (size_t done = 0; done < bytes.size();) {
    const ssize_t n = ::pwrite(Fd(file_.get()), bytes.data() + done, bytes.size() - done,
                               static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) Throw(ErrorKind::WriteFailed, shown_, n < 0 ? errno : EIO);
    done += static_cast<size_t>(n);
  }
}

void TempFile::ReadAt(uint64_t offset, std::span<uint8_t> into) {
  for (size_t done = 0; done < into.size();) {
    const ssize_t n = ::pread(Fd(file_.get()), into.data() + done, into.size() - done,
                              static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) Throw(ErrorKind::CannotRead, shown_, n < 0 ? errno : EIO);
    done += static_cast<size_t>(n);
  }
}

// Shared extents where the file system has them, else a copy inside the kernel, else
// through a buffer where neither is offered (another file system, an old kernel).
void TempFile::CopyFrom(ReadOnlyFile& source, const std::string& sourcePath) {
  const int from = Fd(source.native());
  const int target = Fd(file_.get());
  if (::ioctl(target, FICLONE, from) == 0) return;
  loff_t at = 0;
  for (;;) {
    const ssize_t n = ::copy_file_range(from, &at, target, nullptr, size_t{1} << 30, 0);
    if (n == 0) return;
    if (n > 0) continue;
    if (errno == EINTR) continue;
    if (at == 0 && (errno == EXDEV || errno == ENOSYS || errno == EOPNOTSUPP || errno == EINVAL ||
                    errno == EPERM)) {
      break;
    }
    Throw(ErrorKind::WriteFailed, shown_, errno);
  }
  std::vector<uint8_t> buffer(size_t{1} << 20);
  for (;;) {
    const ssize_t n = ::pread(from, buffer.data(), buffer.size(), static_cast<off_t>(at));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) Throw(ErrorKind::CannotRead, sourcePath, errno);
    if (n == 0) return;
    WriteAll(target, shown_, std::span<const uint8_t>(buffer.data(), static_cast<size_t>(n)));
    at += n;
  }
}

WrittenFile TempFile::Finish(const FileMetadata& kept) {
  KeepOwnerAndMode(Fd(file_.get()), shown_, kept);
  if (::fsync(Fd(file_.get())) != 0) Throw(ErrorKind::WriteFailed, shown_, errno);
  struct stat st {};
  if (::fstat(Fd(file_.get()), &st) != 0) Throw(ErrorKind::WriteFailed, shown_, errno);
  if (!file_.Close()) Throw(ErrorKind::WriteFailed, shown_, errno);
  return {static_cast<uint64_t>(st.st_size), static_cast<int64_t>(st.st_mtim.tv_sec),
          static_cast<int64_t>(st.st_mtim.tv_nsec)};
}

void TempFile::Replace(const fs::path& target) {
  if (::rename(path_.c_str(), target.c_str()) != 0) {
    Throw(ErrorKind::CannotReplace, shown_, errno);
  }
  replaced_ = true;
}

void ConfirmReplace(const fs::path& target, const FileMetadata&, const std::string& shown) {
  FlushFolderOf(target, shown);
}

// The new name is made under a temporary name first, so that a file at `target` is
// replaced in one step.
bool LinkReplacing(const std::string& source, const std::string& target) {
  std::error_code ec;
  const fs::path file = fs::canonical(source, ec);
  struct stat st {};
  if (ec || ::stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_nlink != 1) {
    return false;
  }
  const fs::path dir = FolderOf(target);
  const std::string prefix = TempPrefix(fs::path(target).filename().string());
  RemoveStaleTemps(dir, prefix);
  static constexpr char kLetters[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::minstd_rand random(
      static_cast<unsigned>(::getpid()) ^
      static_cast<unsigned>(std::chrono::steady_clock::now().time_since_epoch().count()));
  std::string name;
  for (int attempt = 0;; ++attempt) {
    std::string suffix(6, 'X');
    for (char& c : suffix) c = kLetters[random() % (sizeof kLetters - 1)];
    name = (dir / (prefix + suffix)).string();
    if (::link(file.c_str(), name.c_str()) == 0) break;
    if (errno != EEXIST || attempt == 100) return false;
  }
  if (::rename(name.c_str(), target.c_str()) != 0) {
    ::unlink(name.c_str());
    return false;
  }
  try {
    FlushFolderOf(target, target);
  } catch (const MsgError&) {
    // In place but not confirmed on disk, as a copy's backup that BackUp takes as made.
  }
  return true;
}

bool SharesName(const std::string& source, const std::string& target) {
  struct stat file {};
  struct stat backup {};
  return ::stat(source.c_str(), &file) == 0 && ::lstat(target.c_str(), &backup) == 0 &&
         file.st_dev == backup.st_dev && file.st_ino == backup.st_ino;
}

}  // namespace msg
