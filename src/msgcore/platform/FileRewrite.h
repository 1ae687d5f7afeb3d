#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "msgcore/platform/FileSystem.h"

namespace msg {

class ReadOnlyFile;

// Rewrites an existing file so that it is never left half-written.
//
// The file is opened for update first, without blocking: when that fails (read-only,
// missing, a folder, empty name) the result is false and nothing has been written.
// Otherwise its bytes are read, handed to `edit`, and the edited bytes go to a
// temporary file in the same folder, which is flushed to disk and renamed over the
// original. Unless `shortening` allows it, the edit may only grow the content: bytes
// past what it touches stay, and the file is never shortened. The new file keeps the old one's
// owner, group and permissions; when `path` is a symbolic link, the file it points to is replaced
// and the link stays.
//
// The temporary file is named ".NAME.msgedit-XXXXXX" beside the file NAME; those that
// an earlier rewrite of NAME left behind (killed before its rename) are removed first.
// The caller holds the file's FileLock when other rewrites of ours may run.
//
// Any failure after the open throws MsgError naming the file (NotRegularFile,
// CannotRead, CannotResolveLink, WriteFailed, CannotCreateTemp, CannotKeepOwner,
// CannotSetMode, CannotReplace, or whatever `edit` throws); the original is then
// untouched and the temporary file removed. The one exception is WrittenUnconfirmed:
// the new content is in place, but the folder's flush that makes the rename durable
// failed. `written`, when given, receives the new file's size and time once the
// content is in place, WrittenUnconfirmed included.
//
// `beforeReplace`, when given, runs once the new content is whole and on disk, just
// before it replaces the file: the last look at the file before the rename, whose
// failure (what it throws) stops the rewrite as any failure before the replace does.
using BeforeReplace = std::function<void()>;

enum class Shortening {
  Refused,  // content cut by the edit is put back as it was
  Allowed,  // the file takes exactly the edited bytes (pack moves the tail forward)
};
bool RewriteFile(const std::string& path, const std::function<void(std::vector<uint8_t>&)>& edit,
                 Shortening shortening = Shortening::Refused, WrittenFile* written = nullptr);

// The new content of a rewrite as pieces written one after the other.
using ContentPieces = std::vector<std::span<const uint8_t>>;

// Where a rewrite keeps no bytes of the old file after its pieces.
inline constexpr uint64_t kNoOldTail = UINT64_MAX;

// The new content of a rewrite: the pieces, then the old file's bytes from `oldFrom`
// to its end (none where that is past it), which are copied a mebibyte at a time, so
// that a long tail that the file keeps is never held in memory.
struct NewContent {
  NewContent(ContentPieces p, uint64_t from = kNoOldTail) : pieces(std::move(p)), oldFrom(from) {}
  ContentPieces pieces;
  uint64_t oldFrom;
};

// RewriteFile for an edit that needs only part of the old content: `compose` reads what
// it needs through `old` and returns the whole new content, whose pieces point into
// buffers that stay valid until the rewrite returns. The new file holds exactly that
// content: a caller that must not shorten the file covers at least the old size. Same
// results and failures as RewriteFile, which is built on it.
bool RewriteFileFrom(const std::string& path,
                     const std::function<NewContent(ReadOnlyFile& old)>& compose,
                     WrittenFile* written = nullptr, const BeforeReplace& beforeReplace = {});

// A rewrite whose new content goes to the temporary file while it is being made, for a
// caller that would otherwise hold all of it in memory. Open, then Append (and WriteAt
// for what is known last), then Commit: the steps and failures of RewriteFile, and the
// new file holds exactly what was written. A rewrite never committed removes its
// temporary file and leaves the file as it was. On Windows, where a file that is open
// cannot be replaced, the content is held in memory until Commit, and the file is
// opened again only when old() is first asked for.
class StreamedRewrite {
 public:
  StreamedRewrite();
  StreamedRewrite(const StreamedRewrite&) = delete;
  StreamedRewrite& operator=(const StreamedRewrite&) = delete;
  ~StreamedRewrite();

  // Opens `path` for update and makes the temporary file beside the file it names:
  // false, with nothing made, where the file cannot be opened for update.
  bool Open(const std::string& path);
  // The file being rewritten, for what the new content keeps of it.
  ReadOnlyFile& old();
  // How many bytes have been appended.
  uint64_t size() const;
  void Append(std::span<const uint8_t> bytes);
  // Appends the old file's bytes from `offset` to its end, if any, a piece at a time.
  void AppendOldFrom(uint64_t offset);
  // Writes over appended bytes from `offset`.
  void WriteAt(uint64_t offset, std::span<const uint8_t> bytes);
  // Reads appended bytes back, also after an Append that failed: what it had not
  // written yet is still held.
  void ReadAt(uint64_t offset, std::span<uint8_t> into);
  void Commit(WrittenFile* written = nullptr, const BeforeReplace& beforeReplace = {});

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// True when `path` names an existing file that can be opened for reading and writing;
// otherwise `err`, when given, receives the system's reason.
bool CanOpenForUpdate(const std::string& path, int* err = nullptr);

// Copies a whole file to `target`, replacing a file of that name, through the same
// write-flush-rename path (on Linux inside the kernel: the bytes never pass through
// this process), with the source's owner, group and permissions. Throws
// MsgError naming the path that failed.
void CopyFileReplacing(const std::string& source, const std::string& target);

// The backup of `source` at `target`, made before a rewrite of `source`, replacing a
// file of that name. Where the file system allows and `source` has no other name,
// `target` becomes a second name of the same file: no byte is copied, and once the
// rewrite has renamed its new file over `source`, `target` alone holds the old
// content. Else it is a copy (CopyFileReplacing), with the same failures. Should the
// rewrite not happen, the destructor turns a shared name into a copy of its own, so
// that later changes made to `source` in place never reach the backup.
class FileBackup {
 public:
  FileBackup(std::string source, std::string target);
  FileBackup(const FileBackup&) = delete;
  FileBackup& operator=(const FileBackup&) = delete;
  ~FileBackup();

 private:
  std::string source_;
  std::string target_;
  bool linked_ = false;
};

// Writes `bytes` as the whole content of `path` through the same write-flush-rename
// path: an existing file keeps its owner, group and permissions, a new one gets the
// usual permissions under the process's umask. Throws MsgError naming `path`.
void WriteFileReplacing(const std::string& path, const std::vector<uint8_t>& bytes,
                        const BeforeReplace& beforeReplace = {});

// WriteFileReplacing for content that comes a piece at a time, for a caller that would
// otherwise hold all of it: each piece goes to the temporary file as it comes, and
// Commit puts the file in place. One never committed removes its temporary file and
// leaves `path` as it was. Throws MsgError naming `path`, as WriteFileReplacing.
class FileReplacement {
 public:
  explicit FileReplacement(const std::string& path);
  FileReplacement(const FileReplacement&) = delete;
  FileReplacement& operator=(const FileReplacement&) = delete;
  ~FileReplacement();

  void Append(std::span<const uint8_t> bytes);
  void Commit();

 private:
  std::string path_;
  std::filesystem::path native_;
  FileMetadata kept_;
  std::unique_ptr<TempFile> tmp_;
  uint64_t written_ = 0;
};

}  // namespace msg
