#include "msgcore/platform/FileRewrite.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <random>
#include <utility>
#include <vector>

#include "msgcore/error/MsgError.h"
#include "msgcore/platform/ReadOnlyFile.h"

namespace msg {
namespace {

constexpr const char* kTempInfix = ".msgedit-";
// A streamed rewrite gathers small appends into writes of this size.
constexpr size_t kGather = size_t{1} << 20;

[[noreturn]] void Throw(ErrorKind kind, const std::string& path, int err) {
  throw MsgError(kind, ErrorDetails().Path(path).System(err));
}

// Owns a file descriptor and closes it on every path out.
class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  Fd& operator=(Fd&& other) noexcept {
    if (this != &other) {
      if (fd_ >= 0) ::close(fd_);
      fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
  }
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }
  // Closes now and reports whether the close succeeded (a deferred write error
  // surfaces here).
  bool Close() {
    int fd = fd_;
    fd_ = -1;
    return ::close(fd) == 0;
  }

 private:
  int fd_;
};

void WriteAll(int fd, const std::string& path, std::span<const uint8_t> bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) Throw(ErrorKind::WriteFailed, path, n < 0 ? errno : EIO);
    done += static_cast<size_t>(n);
  }
}

// Writes `bytes` at `offset`: a write that fails part of the way leaves no doubt about
// where the next one goes.
void WriteAllAt(int fd, const std::string& path, std::span<const uint8_t> bytes, uint64_t offset) {
  for (size_t done = 0; done < bytes.size();) {
    const ssize_t n =
        ::pwrite(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) Throw(ErrorKind::WriteFailed, path, n < 0 ? errno : EIO);
    done += static_cast<size_t>(n);
  }
}

// Many pieces at a time: a block made of old and new texts side by side can come in a
// hundred thousand pieces, and a write each would cost more than the bytes.
void WritePieces(int fd, const std::string& path, const ContentPieces& pieces) {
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
      if (n <= 0) Throw(ErrorKind::WriteFailed, path, n < 0 ? errno : EIO);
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

// Copies the whole of `source` (named `sourcePath` in failures) into the empty file
// `target`: shared extents where the file system has them, else a copy inside the
// kernel, else through a buffer where neither is offered (another file system, an old
// kernel).
void CopyContent(int source, const std::string& sourcePath, int target,
                 const std::string& targetPath) {
  if (::ioctl(target, FICLONE, source) == 0) return;
  loff_t from = 0;
  for (;;) {
    const ssize_t n = ::copy_file_range(source, &from, target, nullptr, size_t{1} << 30, 0);
    if (n == 0) return;
    if (n > 0) continue;
    if (errno == EINTR) continue;
    if (from == 0 && (errno == EXDEV || errno == ENOSYS || errno == EOPNOTSUPP || errno == EINVAL ||
                      errno == EPERM)) {
      break;
    }
    Throw(ErrorKind::WriteFailed, targetPath, errno);
  }
  std::vector<uint8_t> buffer(size_t{1} << 20);
  for (;;) {
    const ssize_t n = ::pread(source, buffer.data(), buffer.size(), static_cast<off_t>(from));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) Throw(ErrorKind::CannotRead, sourcePath, errno);
    if (n == 0) return;
    WriteAll(target, targetPath, std::span<const uint8_t>(buffer.data(), static_cast<size_t>(n)));
    from += n;
  }
}

// The prefix of the temporary files that rewrites of `leaf` make beside it; a name
// is the prefix and six characters from mkstemp.
std::string TempPrefix(const std::string& leaf) { return "." + leaf + kTempInfix; }

// Removes what earlier rewrites of the same file left when they were killed before
// their rename. The caller holds the file's lock, so no other rewrite of ours is
// writing one of them now.
void RemoveStaleTemps(const std::filesystem::path& dir, const std::string& prefix) {
  std::error_code ec;
  for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.size() != prefix.size() + 6 || name.compare(0, prefix.size(), prefix) != 0) continue;
    std::error_code typeError;
    if (it->symlink_status(typeError).type() == std::filesystem::file_type::regular) {
      ::unlink(it->path().c_str());
    }
  }
}

// Gives the temporary file the original's owner and group (and then its permission
// bits, which a change of owner may clear). A process that may not give the file its
// owner refuses rather than leave the file to someone else.
void KeepOwnerAndMode(int fd, const std::string& shown, const struct stat& original) {
  struct stat made {};
  if (::fstat(fd, &made) != 0) Throw(ErrorKind::WriteFailed, shown, errno);
  const uid_t owner = made.st_uid == original.st_uid ? static_cast<uid_t>(-1) : original.st_uid;
  const gid_t group = made.st_gid == original.st_gid ? static_cast<gid_t>(-1) : original.st_gid;
  if ((owner != static_cast<uid_t>(-1) || group != static_cast<gid_t>(-1)) &&
      ::fchown(fd, owner, group) != 0) {
    Throw(ErrorKind::CannotKeepOwner, shown, errno);
  }
  if (::fchmod(fd, original.st_mode & 07777) != 0) Throw(ErrorKind::CannotSetMode, shown, errno);
}

// The folder that holds `target`.
std::filesystem::path FolderOf(const std::string& target) {
  std::filesystem::path dir = std::filesystem::path(target).parent_path();
  return dir.empty() ? std::filesystem::path(".") : dir;
}

// A temporary file beside `target`, those that killed rewrites left removed first; its
// path goes to `tmpPath`.
int MakeTemp(const std::string& target, const std::string& shown, std::string& tmpPath) {
  namespace fs = std::filesystem;
  const fs::path dir = FolderOf(target);
  const std::string prefix = TempPrefix(fs::path(target).filename().string());
  RemoveStaleTemps(dir, prefix);
  std::string tmpl = (dir / (prefix + "XXXXXX")).string();
  std::vector<char> name(tmpl.begin(), tmpl.end());
  name.push_back('\0');
  const int fd = ::mkstemp(name.data());
  if (fd < 0) Throw(ErrorKind::CannotCreateTemp, shown, errno);
  tmpPath = name.data();
  return fd;
}

// Gives the filled temporary file the owner, group and mode of `original`, flushes it
// to disk and renames it over `target`; `made` receives its size and time. The caller
// removes the temporary file when this throws.
void PutInPlace(Fd& tmp, const std::string& tmpPath, const std::string& target,
                const std::string& shown, const struct stat& original, WrittenFile& made) {
  KeepOwnerAndMode(tmp.get(), shown, original);
  if (::fsync(tmp.get()) != 0) Throw(ErrorKind::WriteFailed, shown, errno);
  struct stat st {};
  if (::fstat(tmp.get(), &st) != 0) Throw(ErrorKind::WriteFailed, shown, errno);
  made.size = static_cast<uint64_t>(st.st_size);
  made.mtimeSeconds = static_cast<int64_t>(st.st_mtim.tv_sec);
  made.mtimeNanoseconds = static_cast<int64_t>(st.st_mtim.tv_nsec);
  if (!tmp.Close()) Throw(ErrorKind::WriteFailed, shown, errno);
  if (::rename(tmpPath.c_str(), target.c_str()) != 0) {
    Throw(ErrorKind::CannotReplace, shown, errno);
  }
}

// The rename is durable once the folder of `target` is flushed; a folder that cannot
// be opened (no read permission) still has the new content in place. Past the rename
// the file is the new one whatever happens: a failed flush is reported as such.
void FlushFolderOf(const std::string& target, const std::string& shown) {
  Fd dirFd(::open(FolderOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dirFd.get() >= 0 && ::fsync(dirFd.get()) != 0 && errno != EINVAL) {
    Throw(ErrorKind::WrittenUnconfirmed, shown, errno);
  }
}

// Has `fill` write the new content of `target` (a resolved path, no link) with the
// owner, group and mode of `original`: temporary file, flush, rename, flush of the
// folder.
void ReplaceContent(const std::string& target, const std::string& shown,
                    const std::function<void(int fd)>& fill, const struct stat& original,
                    WrittenFile* written) {
  std::string tmpPath;
  Fd tmp(MakeTemp(target, shown, tmpPath));
  WrittenFile made;
  try {
    fill(tmp.get());
    PutInPlace(tmp, tmpPath, target, shown, original, made);
  } catch (...) {
    ::unlink(tmpPath.c_str());
    throw;
  }
  if (written != nullptr) *written = made;
  FlushFolderOf(target, shown);
}

// The file that `path` names, links resolved. A link that cannot be resolved is
// refused: replacing it would turn the link into a file and leave its target as it was.
std::string ResolveLinks(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
  std::error_code ec;
  auto resolved = std::filesystem::canonical(path, ec);
  if (ec) Throw(ErrorKind::CannotResolveLink, path, ec.value());
  return resolved.string();
}

struct stat StatOf(const ReadOnlyFile& file) {
  struct stat st {};
  st.st_mode = file.mode();
  st.st_uid = file.owner();
  st.st_gid = file.group();
  return st;
}

// Opens `path` for update, without waiting on a FIFO's other end (ReadOnlyFile then
// refuses anything but a regular file) and blocking again for the reads: false where it
// cannot be opened for update.
bool OpenForRewrite(const std::string& path, Fd& fd, std::optional<ReadOnlyFile>& file) {
  if (path.empty()) return false;
  fd = Fd(::open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC));
  if (fd.get() < 0) return false;
  file.emplace(fd.get(), path);
  ::fcntl(fd.get(), F_SETFL, ::fcntl(fd.get(), F_GETFL) & ~O_NONBLOCK);
  return true;
}

// Makes `target` a second name of the file that `source` names, replacing a file of
// that name: false, with nothing changed, where the file has another name already or
// the folder or file system takes no link. The new name is made under a temporary
// name first, so that a file at `target` is replaced in one step.
bool LinkReplacing(const std::string& source, const std::string& target) {
  namespace fs = std::filesystem;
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

}  // namespace

bool RewriteFileFrom(const std::string& path,
                     const std::function<ContentPieces(ReadOnlyFile& old)>& compose,
                     WrittenFile* written) {
  Fd fd(-1);
  std::optional<ReadOnlyFile> file;
  if (!OpenForRewrite(path, fd, file)) return false;
  const std::string target = ResolveLinks(path);
  const ContentPieces pieces = compose(*file);
  ReplaceContent(
      target, path, [&](int tmp) { WritePieces(tmp, path, pieces); }, StatOf(*file), written);
  return true;
}

struct StreamedRewrite::State {
  std::string path;
  std::string target;
  Fd file{-1};
  std::optional<ReadOnlyFile> old;
  Fd tmp{-1};
  std::string tmpPath;
  // Small appends are gathered here and written a mebibyte at a time; `written` bytes
  // are in the file before them.
  std::vector<uint8_t> gathered;
  uint64_t written = 0;
  bool committed = false;

  ~State() {
    if (!committed && !tmpPath.empty()) ::unlink(tmpPath.c_str());
  }
  void Flush() {
    if (gathered.empty()) return;
    WriteAllAt(tmp.get(), path, gathered, written);
    written += gathered.size();
    gathered.clear();
  }
};

StreamedRewrite::StreamedRewrite() = default;
StreamedRewrite::~StreamedRewrite() = default;

bool StreamedRewrite::Open(const std::string& path) {
  auto state = std::make_unique<State>();
  state->path = path;
  if (!OpenForRewrite(path, state->file, state->old)) return false;
  state->target = ResolveLinks(path);
  state->tmp = Fd(MakeTemp(state->target, path, state->tmpPath));
  state->gathered.reserve(kGather);
  state_ = std::move(state);
  return true;
}

ReadOnlyFile& StreamedRewrite::old() { return *state_->old; }

uint64_t StreamedRewrite::size() const { return state_->written + state_->gathered.size(); }

void StreamedRewrite::Append(std::span<const uint8_t> bytes) {
  State& s = *state_;
  if (s.gathered.size() + bytes.size() > kGather) s.Flush();
  if (bytes.size() >= kGather) {
    WriteAllAt(s.tmp.get(), s.path, bytes, s.written);
    s.written += bytes.size();
  } else {
    s.gathered.insert(s.gathered.end(), bytes.begin(), bytes.end());
  }
}

void StreamedRewrite::WriteAt(uint64_t offset, std::span<const uint8_t> bytes) {
  state_->Flush();
  WriteAllAt(state_->tmp.get(), state_->path, bytes, offset);
}

void StreamedRewrite::ReadAt(uint64_t offset, std::span<uint8_t> into) {
  State& s = *state_;
  size_t done = 0;
  while (done < into.size() && offset + done < s.written) {
    const size_t want =
        static_cast<size_t>(std::min<uint64_t>(into.size() - done, s.written - (offset + done)));
    const ssize_t n =
        ::pread(s.tmp.get(), into.data() + done, want, static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) Throw(ErrorKind::CannotRead, s.path, n < 0 ? errno : EIO);
    done += static_cast<size_t>(n);
  }
  if (done == into.size()) return;
  const uint64_t from = offset + done - s.written;
  std::copy_n(s.gathered.begin() + static_cast<std::ptrdiff_t>(from), into.size() - done,
              into.begin() + static_cast<std::ptrdiff_t>(done));
}

void StreamedRewrite::Commit(WrittenFile* written) {
  State& s = *state_;
  s.Flush();
  WrittenFile made;
  PutInPlace(s.tmp, s.tmpPath, s.target, s.path, StatOf(*s.old), made);
  s.committed = true;
  if (written != nullptr) *written = made;
  FlushFolderOf(s.target, s.path);
}

bool CanOpenForUpdate(const std::string& path) {
  if (path.empty()) return false;
  Fd fd(::open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC));
  return fd.get() >= 0;
}

void CopyFileReplacing(const std::string& source, const std::string& target) {
  Fd fd(::open(source.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (fd.get() < 0) Throw(ErrorKind::CannotRead, source, errno);
  ReadOnlyFile file(fd.get(), source);
  ::fcntl(fd.get(), F_SETFL, ::fcntl(fd.get(), F_GETFL) & ~O_NONBLOCK);
  // A link at the backup path is replaced by the copy, never written through.
  ReplaceContent(
      target, target, [&](int tmp) { CopyContent(fd.get(), source, tmp, target); }, StatOf(file),
      nullptr);
}

FileBackup::FileBackup(std::string source, std::string target)
    : source_(std::move(source)), target_(std::move(target)) {
  linked_ = LinkReplacing(source_, target_);
  if (!linked_) CopyFileReplacing(source_, target_);
}

FileBackup::~FileBackup() {
  if (!linked_) return;
  struct stat file {};
  struct stat backup {};
  if (::stat(source_.c_str(), &file) != 0 || ::lstat(target_.c_str(), &backup) != 0 ||
      file.st_dev != backup.st_dev || file.st_ino != backup.st_ino) {
    return;
  }
  try {
    CopyFileReplacing(source_, target_);
  } catch (const MsgError&) {
    // The shared name still holds what the file holds: the backup is right for now.
  }
}

void WriteFileReplacing(const std::string& path, const std::vector<uint8_t>& bytes) {
  struct stat original {};
  if (::stat(path.c_str(), &original) != 0 || !S_ISREG(original.st_mode)) {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    original = {};
    original.st_uid = ::geteuid();
    original.st_gid = ::getegid();
    original.st_mode = S_IFREG | (0666 & ~mask);
  }
  ReplaceContent(
      path, path, [&](int tmp) { WriteAll(tmp, path, bytes); }, original, nullptr);
}

}  // namespace msg
