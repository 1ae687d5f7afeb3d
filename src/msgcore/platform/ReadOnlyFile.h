#pragma once

#ifndef _WIN32
#include <sys/types.h>
#endif

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace msg {

// A regular file read through its descriptor: every read of the core goes through
// here. The file is opened without blocking, so that a FIFO is refused rather than
// waited on. A folder is refused as CannotRead with EISDIR, anything else that is no
// regular file as NotRegularFile; a failing system call throws CannotRead with its
// errno. Every failure names `path`.
class ReadOnlyFile {
 public:
#ifdef _WIN32
  // A Windows file handle (HANDLE).
  using Native = void*;
#else
  using Native = int;
#endif

  // Opens `path` for reading; the descriptor is closed with the object.
  explicit ReadOnlyFile(const std::string& path);
  // Reads through `fd`, which the caller opened and keeps: it is not closed here.
  ReadOnlyFile(Native fd, const std::string& path);
  ReadOnlyFile(const ReadOnlyFile&) = delete;
  ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;
  ~ReadOnlyFile();

  // The size, permission bits, owner, group and modification time when the file was
  // opened; on Windows its attributes (FILE_ATTRIBUTE_*) in place of the three.
  uint64_t size() const { return size_; }
#ifdef _WIN32
  uint32_t attributes() const { return attributes_; }
#else
  mode_t mode() const { return mode_; }
  uid_t owner() const { return owner_; }
  gid_t group() const { return group_; }
#endif
  int64_t mtimeSeconds() const { return mtimeSeconds_; }
  int64_t mtimeNanoseconds() const { return mtimeNanoseconds_; }

  // Reads exactly `count` bytes at `offset`; a file that ends first throws FileShrank,
  // never leaving a buffer partly filled.
  void ReadAt(uint64_t offset, uint8_t* out, size_t count);
  // The whole content, up to where the file ends now (it may have shrunk since it was
  // opened).
  std::vector<uint8_t> ReadAll();

 private:
  void Inspect();
  [[noreturn]] void Fail(int err);

  std::string path_;
#ifdef _WIN32
  Native fd_ = nullptr;
#else
  Native fd_ = -1;
#endif
  bool owned_ = false;
  uint64_t size_ = 0;
#ifdef _WIN32
  uint32_t attributes_ = 0;
#else
  mode_t mode_ = 0;
  uid_t owner_ = 0;
  gid_t group_ = 0;
#endif
  int64_t mtimeSeconds_ = 0;
  int64_t mtimeNanoseconds_ = 0;
};

}  // namespace msg
