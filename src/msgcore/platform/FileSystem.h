#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

// The primitives of the file layer that each system implements its own way
// (FileSystemPosix.cpp, FileSystemWindows.cpp); the rewrite's plan (FileRewrite.cpp)
// is written once over them. What a system cannot do shows here as a constant or as a
// primitive that does less, never as a second copy of the plan.
namespace msg {

class ReadOnlyFile;

// What a rewrite put in place: the new file's size and modification time.
struct WrittenFile {
  uint64_t size = 0;
  int64_t mtimeSeconds = 0;
  int64_t mtimeNanoseconds = 0;
};

// An open file of the system: a descriptor on POSIX systems, a HANDLE on Windows.
using NativeFile = std::intptr_t;
constexpr NativeFile kNoFile = -1;

// True where a file that is open can be replaced (POSIX systems). On Windows it
// cannot: a rewrite closes the file before its replace, and a streamed rewrite holds
// its content in memory until Commit, so that the file is not held open meanwhile.
extern const bool kOpenFilesCanBeReplaced;

// What a rewrite keeps of the file it replaces, as the system has it: the permission
// bits (with the file type), owner and group on POSIX systems; the attributes
// (FILE_ATTRIBUTE_*) on Windows. Fields a system has not stay 0.
struct FileMetadata {
  uint32_t mode = 0;
  uint32_t owner = 0;
  uint32_t group = 0;
  uint32_t attributes = 0;
};

// Owns an open file and closes it on every path out.
class FileHandle {
 public:
  FileHandle() = default;
  explicit FileHandle(NativeFile file) : file_(file) {}
  FileHandle(FileHandle&& other) noexcept : file_(other.Release()) {}
  FileHandle& operator=(FileHandle&& other) noexcept;
  ~FileHandle();

  bool valid() const { return file_ != kNoFile; }
  NativeFile get() const { return file_; }
  NativeFile Release() {
    const NativeFile file = file_;
    file_ = kNoFile;
    return file;
  }
  // Closes now and reports whether the close succeeded (a deferred write error
  // surfaces here).
  bool Close();

 private:
  NativeFile file_ = kNoFile;
};

// The system's form of a UTF-8 path, as its file API and std::filesystem take it:
// UTF-16 on Windows, where a path that is no valid UTF-8 throws MsgError CannotRead
// naming it (EILSEQ); the same bytes elsewhere.
std::filesystem::path NativePath(const std::string& utf8);
// The UTF-8 form of a path in the system's form (on Windows unpaired surrogates
// become U+FFFD).
std::string Utf8Path(const std::filesystem::path& native);
// The errno value naming why the last system call of this thread failed (Windows
// error codes mapped as SystemErrorText words them).
int LastSystemError();
// The C library's own wording of errno value `err`, or "" where it has none.
std::string CLibraryErrorText(int err);
// The name under which the C library's file functions (fopen, which reads a name in
// the ANSI code page on Windows) open the existing file or folder `path`, for a library
// that takes names only so: on Windows a path with characters outside ASCII in its short
// (8.3) form; elsewhere the same bytes. Where there is no such name (it does not exist,
// or the volume keeps no short names) `path` itself, which then opens nothing.
std::string CLibraryFileName(const std::string& path);
// The folder that holds the running program, as an absolute UTF-8 path. Throws MsgError
// CannotRead where the system does not tell it.
std::string ProgramFolder();

// Opens the existing file `path` for reading and writing, without waiting on a
// FIFO's other end; reads through it block. On Windows a file with the read-only
// attribute is refused even where the system would open it (an administrator, wine
// run as root). The handle is invalid where it cannot be opened so; `err`, when
// given, then receives the reason.
FileHandle OpenForUpdate(const std::string& path, int* err = nullptr);

// The file that `path`, opened as `file`, names with links resolved, so that a
// rewrite replaces the link's target and the link stays. A link that cannot be
// resolved throws CannotResolveLink naming `path`: replacing it would turn the link
// into a file.
std::filesystem::path ResolveLinks(const ReadOnlyFile& file, const std::string& path);

// The metadata of the file at `path` for a file written there, or, where there is no
// regular file, that of a new file (POSIX: this process's user and group, the usual
// permissions under its umask; Windows: archive).
FileMetadata MetadataForReplacing(const std::filesystem::path& path);

// A new temporary file ".NAME.msgedit-XXXXXX" beside the file NAME that it is to
// replace; those that earlier rewrites of NAME left (killed before their replace) are
// removed first, the caller holding NAME's lock. Failures throw MsgError naming
// `shown`. Unless it replaced its target, it is removed with the object.
class TempFile {
 public:
  // Throws CannotCreateTemp.
  TempFile(const std::filesystem::path& target, const std::string& shown);
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;
  ~TempFile();

  // Writes the pieces one after the other from the start (WriteFailed); a block made
  // of old and new texts side by side can come in a hundred thousand pieces.
  void WritePieces(const std::vector<std::span<const uint8_t>>& pieces);
  // Writes `bytes` at `offset`: a write that fails part of the way leaves no doubt
  // about where the next one goes (WriteFailed).
  void WriteAt(uint64_t offset, std::span<const uint8_t> bytes);
  // Reads written bytes back (CannotRead).
  void ReadAt(uint64_t offset, std::span<uint8_t> into);
  // Copies the whole of `source`, named `sourcePath` in failures, into the empty file;
  // on Linux inside the kernel: the bytes never pass through this process.
  void CopyFrom(ReadOnlyFile& source, const std::string& sourcePath);
  // Gives the filled file what a rewrite keeps of `kept` that does not stop its
  // replace (POSIX: owner and group, CannotKeepOwner, then the mode, CannotSetMode;
  // Windows: the attributes but read-only, CannotSetMode), flushes it to disk and
  // closes it (WriteFailed), in the order each system needs. Returns its size and
  // modification time.
  WrittenFile Finish(const FileMetadata& kept);
  // Puts the finished file in the place of `target` in one step (CannotReplace). On
  // Windows a read-only file in the way (an old backup) is replaced as on POSIX
  // systems, where only the folder's permissions matter, and a file that another
  // process has open for a moment is tried again for up to two seconds.
  void Replace(const std::filesystem::path& target);

 private:
  std::string shown_;
  std::filesystem::path path_;
  FileHandle file_;
  bool replaced_ = false;
};

// What makes a replace of `target` durable and whole once the new file is in place:
// POSIX systems flush the folder (a folder that cannot be opened still has the new
// content in place); Windows wrote the move through, and sets the read-only attribute
// that would have stopped the replace. A failure throws WrittenUnconfirmed naming
// `shown`.
void ConfirmReplace(const std::filesystem::path& target, const FileMetadata& kept,
                    const std::string& shown);

// Makes `target` a second name of the file that `source` names, replacing a file of
// that name: false, with nothing changed, where the file has another name already or
// the folder or file system takes no link. Windows makes no second names: its backups
// are copies, as the platform's own are.
bool LinkReplacing(const std::string& source, const std::string& target);
// True while `target` is still a second name that LinkReplacing made of the file that
// `source` names.
bool SharesName(const std::string& source, const std::string& target);

}  // namespace msg
