#include "msgcore/MsgFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>

#include "msgcore/ByteOrder.h"
#include "msgcore/FileRewrite.h"
#include "msgcore/MsgError.h"
#include "msgcore/SystemErrorText.h"

namespace msg {
namespace {

class ReadOnlyFile {
 public:
  explicit ReadOnlyFile(const std::string& path) : path_(path) {
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) Fail(errno);
    struct stat st {};
    if (::fstat(fd_, &st) != 0) Fail(errno);
    if (S_ISDIR(st.st_mode)) Fail(EISDIR);
    if (!S_ISREG(st.st_mode)) throw MsgError("无法读取文件 " + path_ + "：不是普通文件");
    size_ = static_cast<uint64_t>(st.st_size);
  }
  ReadOnlyFile(const ReadOnlyFile&) = delete;
  ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;
  ~ReadOnlyFile() { ::close(fd_); }

  uint64_t size() const { return size_; }

  // Reads exactly `count` bytes at `offset`; a short read is an error, never a
  // buffer partly filled.
  void ReadAt(uint64_t offset, uint8_t* out, size_t count) {
    size_t got = 0;
    while (got < count) {
      ssize_t n = ::pread(fd_, out + got, count - got, static_cast<off_t>(offset + got));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) Fail(errno);
      if (n == 0) {
        throw MsgError("文件 " + path_ + " 在读取时变短了：在偏移 " + std::to_string(offset + got) +
                       " 处提前结束");
      }
      got += static_cast<size_t>(n);
    }
  }

 private:
  [[noreturn]] void Fail(int err) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    throw MsgError("无法读取文件 " + path_ + "：" + SystemErrorText(err));
  }

  std::string path_;
  int fd_ = -1;
  uint64_t size_ = 0;
};

}  // namespace

MsgFileContent ReadMsgFile(const std::string& path) {
  ReadOnlyFile file(path);
  if (file.size() < kHeaderSize) {
    throw MsgError("文件 " + path + " 不完整：文件头需要 " + std::to_string(kHeaderSize) +
                   " 字节，文件只有 " + std::to_string(file.size()) + " 字节");
  }
  uint8_t header[kHeaderSize];
  file.ReadAt(0, header, kHeaderSize);

  MsgFileContent content;
  std::copy_n(header + kDictOffset, kDictSize, content.Dict.begin());
  content.PackedSize = ReadBe32(header + kPackedSizeOffset);
  content.UnpackedSize = ReadBe32(header + kUnpackedSizeOffset);

  const uint64_t promised = uint64_t{kHeaderSize} + content.PackedSize;
  if (file.size() < promised) {
    throw MsgError("文件 " + path + " 不完整：文件头声明 " + std::to_string(promised) +
                   " 字节（288 + " + std::to_string(content.PackedSize) + "），文件只有 " +
                   std::to_string(file.size()) + " 字节");
  }
  try {
    content.Data.resize(content.PackedSize);
  } catch (const std::bad_alloc&) {
    throw MsgError("文件 " + path + " 的数据区太大（" + std::to_string(content.PackedSize) +
                   " 字节），无法载入内存");
  }
  file.ReadAt(kHeaderSize, content.Data.data(), content.Data.size());
  return content;
}

void WriteSizeFields(std::vector<uint8_t>& file, uint32_t PackedSize, uint32_t UnpackedSize) {
  if (file.size() < kHeaderSize) file.resize(kHeaderSize);
  WriteBe32(file.data() + kPackedSizeOffset, PackedSize);
  WriteBe32(file.data() + kUnpackedSizeOffset, UnpackedSize);
}

bool WriteBackUnpacked(const std::string& path, std::span<const uint8_t> Unpacked) {
  return RewriteFile(path, [&](std::vector<uint8_t>& file) {
    if (file.size() < kHeaderSize) {
      throw MsgError("文件 " + path + " 不完整：文件头需要 " + std::to_string(kHeaderSize) +
                     " 字节，文件只有 " + std::to_string(file.size()) + " 字节");
    }
    // The packed-size field takes the unpacked-size field's bytes as they stand on
    // disk, which marks the file stored.
    std::copy_n(file.begin() + kUnpackedSizeOffset, 4, file.begin() + kPackedSizeOffset);
    const size_t end = kHeaderSize + Unpacked.size();
    if (file.size() < end) file.resize(end);
    std::copy(Unpacked.begin(), Unpacked.end(), file.begin() + kHeaderSize);
  });
}

std::vector<uint8_t> BuildMsgFile(const Dictionary& dict, uint32_t PackedSize,
                                  uint32_t UnpackedSize, std::span<const uint8_t> data) {
  // Sized once and filled by memcpy: gcc 12 at -O3 reports a false -Warray-bounds for
  // an insert or copy at the end.
  std::vector<uint8_t> file(kHeaderSize + data.size(), 0);
  std::memcpy(file.data() + kDictOffset, dict.data(), kDictSize);
  WriteSizeFields(file, PackedSize, UnpackedSize);
  if (!data.empty()) std::memcpy(file.data() + kHeaderSize, data.data(), data.size());
  return file;
}

}  // namespace msg
