#include "msgcore/FileRewrite.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "msgcore/MsgError.h"
#include "msgcore/ReadOnlyFile.h"

namespace msg {
namespace {

[[noreturn]] void Throw(ErrorKind kind, const std::string& path, int err) {
  throw MsgError(kind, ErrorDetails().Path(path).System(err));
}

// Owns a file descriptor and closes it on every path out.
class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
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

void WriteAll(int fd, const std::string& path, const std::vector<uint8_t>& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) Throw(ErrorKind::WriteFailed, path, n < 0 ? errno : EIO);
    done += static_cast<size_t>(n);
  }
}

// Writes `bytes` as the new content of `target` (a resolved path, no link) with
// mode `mode`: temporary file, flush, rename, flush of the folder.
void ReplaceContent(const std::string& target, const std::string& shown,
                    const std::vector<uint8_t>& bytes, mode_t mode) {
  namespace fs = std::filesystem;
  fs::path dir = fs::path(target).parent_path();
  if (dir.empty()) dir = ".";
  // Built by appending: gcc 12 at -O3 reports a false -Wrestrict for "." + string&&.
  std::string leaf = ".";
  leaf += fs::path(target).filename().string();
  leaf += ".XXXXXX";
  std::string tmpl = (dir / leaf).string();
  std::vector<char> name(tmpl.begin(), tmpl.end());
  name.push_back('\0');
  Fd tmp(::mkstemp(name.data()));
  if (tmp.get() < 0) Throw(ErrorKind::CannotCreateTemp, dir.string(), errno);
  std::string tmpPath(name.data());
  try {
    WriteAll(tmp.get(), shown, bytes);
    if (::fchmod(tmp.get(), mode & 07777) != 0) Throw(ErrorKind::CannotSetMode, shown, errno);
    if (::fsync(tmp.get()) != 0) Throw(ErrorKind::WriteFailed, shown, errno);
    if (!tmp.Close()) Throw(ErrorKind::WriteFailed, shown, errno);
    if (::rename(tmpPath.c_str(), target.c_str()) != 0) {
      Throw(ErrorKind::CannotReplace, shown, errno);
    }
  } catch (...) {
    ::unlink(tmpPath.c_str());
    throw;
  }
  // The rename is durable once the folder is flushed; a folder that cannot be
  // opened (no read permission) still has the new content in place.
  Fd dirFd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dirFd.get() >= 0 && ::fsync(dirFd.get()) != 0 && errno != EINVAL) {
    Throw(ErrorKind::WriteFailed, shown, errno);
  }
}

std::string ResolveLinks(const std::string& path) {
  std::error_code ec;
  auto resolved = std::filesystem::canonical(path, ec);
  return ec ? path : resolved.string();
}

}  // namespace

bool RewriteFile(const std::string& path, const std::function<void(std::vector<uint8_t>&)>& edit,
                 Shortening shortening) {
  if (path.empty()) return false;
  Fd fd(::open(path.c_str(), O_RDWR | O_CLOEXEC));
  if (fd.get() < 0) return false;
  ReadOnlyFile file(fd.get(), path);
  std::vector<uint8_t> content = file.ReadAll();
  const size_t oldSize = content.size();
  edit(content);
  if (shortening == Shortening::Refused && content.size() < oldSize) content.resize(oldSize);
  ReplaceContent(ResolveLinks(path), path, content, file.mode());
  return true;
}

bool CanOpenForUpdate(const std::string& path) {
  if (path.empty()) return false;
  Fd fd(::open(path.c_str(), O_RDWR | O_CLOEXEC));
  return fd.get() >= 0;
}

void CopyFileReplacing(const std::string& source, const std::string& target) {
  std::vector<uint8_t> bytes;
  mode_t mode = 0;
  {
    ReadOnlyFile file(source);
    mode = file.mode();
    bytes = file.ReadAll();
  }
  // A link at the backup path is replaced by the copy, never written through.
  ReplaceContent(target, target, bytes, mode);
}

}  // namespace msg
