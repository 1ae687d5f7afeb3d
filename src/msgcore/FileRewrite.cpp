#include "msgcore/FileRewrite.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <filesystem>

#include "msgcore/MsgError.h"
#include "msgcore/SystemErrorText.h"

namespace msg {
namespace {

std::string Reason(int err) { return SystemErrorText(err); }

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

void ReadAll(int fd, const std::string& path, std::vector<uint8_t>& out) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) throw MsgError("无法读取文件 " + path + "：" + Reason(errno));
  if (S_ISDIR(st.st_mode)) throw MsgError("无法读取文件 " + path + "：" + Reason(EISDIR));
  if (!S_ISREG(st.st_mode)) throw MsgError("无法读取文件 " + path + "：不是普通文件");
  out.resize(static_cast<size_t>(st.st_size));
  size_t got = 0;
  while (got < out.size()) {
    ssize_t n = ::read(fd, out.data() + got, out.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw MsgError("无法读取文件 " + path + "：" + Reason(errno));
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  out.resize(got);
}

void WriteAll(int fd, const std::string& path, const std::vector<uint8_t>& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) throw MsgError("写入文件 " + path + " 失败：" + Reason(n < 0 ? errno : EIO));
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
  if (tmp.get() < 0) {
    throw MsgError("无法在 " + dir.string() + " 中建立临时文件：" + Reason(errno));
  }
  std::string tmpPath(name.data());
  try {
    WriteAll(tmp.get(), shown, bytes);
    if (::fchmod(tmp.get(), mode & 07777) != 0) {
      throw MsgError("无法设置 " + shown + " 的权限：" + Reason(errno));
    }
    if (::fsync(tmp.get()) != 0) throw MsgError("写入文件 " + shown + " 失败：" + Reason(errno));
    if (!tmp.Close()) throw MsgError("写入文件 " + shown + " 失败：" + Reason(errno));
    if (::rename(tmpPath.c_str(), target.c_str()) != 0) {
      throw MsgError("无法替换文件 " + shown + "：" + Reason(errno));
    }
  } catch (...) {
    ::unlink(tmpPath.c_str());
    throw;
  }
  // The rename is durable once the folder is flushed; a folder that cannot be
  // opened (no read permission) still has the new content in place.
  Fd dirFd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dirFd.get() >= 0 && ::fsync(dirFd.get()) != 0 && errno != EINVAL) {
    throw MsgError("写入文件 " + shown + " 失败：" + Reason(errno));
  }
}

std::string ResolveLinks(const std::string& path) {
  std::error_code ec;
  auto resolved = std::filesystem::canonical(path, ec);
  return ec ? path : resolved.string();
}

}  // namespace

bool RewriteFile(const std::string& path, const std::function<void(std::vector<uint8_t>&)>& edit) {
  if (path.empty()) return false;
  Fd fd(::open(path.c_str(), O_RDWR | O_CLOEXEC));
  if (fd.get() < 0) return false;
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) throw MsgError("无法读取文件 " + path + "：" + Reason(errno));
  std::vector<uint8_t> content;
  ReadAll(fd.get(), path, content);
  const size_t oldSize = content.size();
  edit(content);
  if (content.size() < oldSize) content.resize(oldSize);  // never shortened
  ReplaceContent(ResolveLinks(path), path, content, st.st_mode);
  return true;
}

bool CanOpenForUpdate(const std::string& path) {
  if (path.empty()) return false;
  Fd fd(::open(path.c_str(), O_RDWR | O_CLOEXEC));
  return fd.get() >= 0;
}

void CopyFileReplacing(const std::string& source, const std::string& target) {
  std::vector<uint8_t> bytes;
  mode_t mode = 0644;
  {
    Fd fd(::open(source.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) throw MsgError("无法读取文件 " + source + "：" + Reason(errno));
    struct stat st {};
    if (::fstat(fd.get(), &st) == 0) mode = st.st_mode;
    ReadAll(fd.get(), source, bytes);
  }
  // A link at the backup path is replaced by the copy, never written through.
  ReplaceContent(target, target, bytes, mode);
}

std::vector<uint8_t> ReadWholeFile(const std::string& path) {
  Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) throw MsgError("无法读取文件 " + path + "：" + Reason(errno));
  std::vector<uint8_t> bytes;
  ReadAll(fd.get(), path, bytes);
  return bytes;
}

}  // namespace msg
