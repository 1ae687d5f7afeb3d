#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "msgcore/platform/FileSystem.h"

namespace msg {

// A regular file read through its descriptor: every read of the core goes through
// here. The file is opened without blocking, so that a FIFO is refused rather than
// waited on. A folder is refused as CannotRead with EISDIR, anything else that is no
// regular file as NotRegularFile; a failing system call throws CannotRead with its
// errno. Every failure names `path`.
class ReadOnlyFile {
 public:
  // Opens `path` for reading; the file is closed with the object.
  explicit ReadOnlyFile(const std::string& path);
  // Reads through `file` (a rewrite's file opened for update), closed with the object.
  ReadOnlyFile(FileHandle file, const std::string& path);
  // Reads through `file`, which the caller opened and keeps: it is not closed here.
  ReadOnlyFile(NativeFile file, const std::string& path);
  ReadOnlyFile(const ReadOnlyFile&) = delete;
  ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;
  ~ReadOnlyFile();

  // The size, modification time and what a rewrite keeps of the file when it was
  // opened.
  uint64_t size() const { return size_; }
  const FileMetadata& metadata() const { return metadata_; }
  int64_t mtimeSeconds() const { return mtimeSeconds_; }
  int64_t mtimeNanoseconds() const { return mtimeNanoseconds_; }
  NativeFile native() const { return fd_; }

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
  NativeFile fd_ = kNoFile;
  bool owned_ = false;
  uint64_t size_ = 0;
  FileMetadata metadata_;
  int64_t mtimeSeconds_ = 0;
  int64_t mtimeNanoseconds_ = 0;
};

}  // namespace msg
