#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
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

// Gives `each` the `size` bytes of `file` from `offset`, at most `piece` bytes at a
// time, read into one buffer that is never zero-filled first; `each` returns false to
// stop, and so does this then. For a whole region read, compared or copied without
// being held.
template <typename Each>
bool ReadInPieces(ReadOnlyFile& file, uint64_t offset, uint64_t size, size_t piece,
                  const Each& each) {
  if (size == 0) return true;
  const auto length = static_cast<size_t>(std::min<uint64_t>(size, piece));
  const std::unique_ptr<uint8_t[]> buffer(new uint8_t[length]);
  for (uint64_t done = 0; done < size;) {
    const auto n = static_cast<size_t>(std::min<uint64_t>(length, size - done));
    file.ReadAt(offset + done, buffer.get(), n);
    if (!each(std::span<const uint8_t>(buffer.get(), n))) return false;
    done += n;
  }
  return true;
}

}  // namespace msg
