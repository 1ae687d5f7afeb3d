#include "msgcore/platform/FileRewrite.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "msgcore/error/MsgError.h"
#include "msgcore/platform/FileSystem.h"
#include "msgcore/platform/ReadOnlyFile.h"

// One plan for every system, over the primitives of FileSystem.h: open for update,
// resolve links, write a temporary file beside the target, finish it with the kept
// metadata, replace, confirm.
namespace msg {
namespace fs = std::filesystem;
namespace {

// A streamed rewrite gathers small appends into writes of this size.
constexpr size_t kGather = size_t{1} << 20;

// Has `fill` write the new content of `target` (a resolved path, no link) and puts it
// in place with what it keeps of `kept`; `written` receives the new file's size and
// time once it is in place, also when its confirmation fails.
template <typename Fill>
void ReplaceContent(const fs::path& target, const std::string& shown, const FileMetadata& kept,
                    Fill fill, WrittenFile* written, const BeforeReplace& beforeReplace = {}) {
  TempFile tmp(target, shown);
  fill(tmp);
  const WrittenFile made = tmp.Finish(kept);
  if (beforeReplace) beforeReplace();
  tmp.Replace(target);
  if (written != nullptr) *written = made;
  ConfirmReplace(target, kept, shown);
}

// The file `path` opened for update and read through `file`, or false where it
// cannot be opened so (ReadOnlyFile refuses anything but a regular file).
bool OpenOld(const std::string& path, std::optional<ReadOnlyFile>& file, int* err = nullptr) {
  FileHandle handle = OpenForUpdate(path, err);
  if (!handle.valid()) return false;
  file.emplace(std::move(handle), path);
  return true;
}

// Gives `each` the bytes of `file` from `offset` to its end, a mebibyte at a time.
template <typename Each>
void ForEachPieceFrom(ReadOnlyFile& file, uint64_t offset, const Each& each) {
  if (offset >= file.size()) return;
  ReadInPieces(file, offset, file.size() - offset, kGather, [&](std::span<const uint8_t> piece) {
    each(piece);
    return true;
  });
}

uint64_t SizeOf(const ContentPieces& pieces) {
  uint64_t size = 0;
  for (const auto& piece : pieces) size += piece.size();
  return size;
}

}  // namespace

bool RewriteFile(const std::string& path, const std::function<void(std::vector<uint8_t>&)>& edit,
                 Shortening shortening, WrittenFile* written) {
  // The whole old content, edited in memory, is the one piece of the rewrite.
  std::vector<uint8_t> content;
  return RewriteFileFrom(
      path,
      [&](ReadOnlyFile& old) -> ContentPieces {
        content = old.ReadAll();
        const size_t oldSize = content.size();
        edit(content);
        if (shortening == Shortening::Refused && content.size() < oldSize) {
          // The bytes the edit cut are put back as the old file holds them.
          const size_t kept = content.size();
          content.resize(oldSize);
          old.ReadAt(kept, content.data() + kept, oldSize - kept);
        }
        return {content};
      },
      written);
}

bool RewriteFileFrom(const std::string& path,
                     const std::function<NewContent(ReadOnlyFile& old)>& compose,
                     WrittenFile* written, const BeforeReplace& beforeReplace) {
  std::optional<ReadOnlyFile> file;
  if (!OpenOld(path, file)) return false;
  const FileMetadata kept = file->metadata();
  const fs::path target = ResolveLinks(*file, path);
  const NewContent content = compose(*file);
  const bool tail = content.oldFrom < file->size();
  if (!kOpenFilesCanBeReplaced && !tail) file.reset();
  const auto fill = [&](TempFile& tmp) {
    tmp.WritePieces(content.pieces);
    if (!tail) return;
    uint64_t at = SizeOf(content.pieces);
    ForEachPieceFrom(*file, content.oldFrom, [&](std::span<const uint8_t> piece) {
      tmp.WriteAt(at, piece);
      at += piece.size();
    });
    if (!kOpenFilesCanBeReplaced) file.reset();  // closed before the replace
  };
  ReplaceContent(target, path, kept, fill, written, beforeReplace);
  return true;
}

// Where open files can be replaced, the temporary file is made by Open and takes the
// content as it comes, a mebibyte at a time, while the old file stays open for old().
// Elsewhere all of it is held in `gathered` until Commit, which makes the temporary
// file, and the file is opened again only when old() is first asked for (by Commit's
// caller) and closed before the replace: an open file could be replaced neither by
// this rewrite nor by another program while the content is made.
// Windows users' files are the game's, far smaller than the memory this takes.
struct StreamedRewrite::State {
  std::string path;
  fs::path target;
  FileMetadata kept;
  std::optional<ReadOnlyFile> old;
  std::optional<TempFile> tmp;
  // Appended bytes not yet written; `written` bytes are in the file before them.
  std::vector<uint8_t> gathered;
  uint64_t written = 0;

  void Flush() {
    if (gathered.empty()) return;
    tmp->WriteAt(written, gathered);
    written += gathered.size();
    gathered.clear();
  }
};

StreamedRewrite::StreamedRewrite() = default;
StreamedRewrite::~StreamedRewrite() = default;

bool StreamedRewrite::Open(const std::string& path) {
  auto state = std::make_unique<State>();
  state->path = path;
  if (!OpenOld(path, state->old)) return false;
  state->kept = state->old->metadata();
  state->target = ResolveLinks(*state->old, path);
  if (kOpenFilesCanBeReplaced) {
    state->tmp.emplace(state->target, path);
    state->gathered.reserve(kGather);
  } else {
    state->old.reset();
  }
  state_ = std::move(state);
  return true;
}

ReadOnlyFile& StreamedRewrite::old() {
  State& s = *state_;
  int err = 0;
  if (!s.old && !OpenOld(s.path, s.old, &err)) {
    throw MsgError(ErrorKind::CannotRead, ErrorDetails().Path(s.path).System(err));
  }
  return *s.old;
}

uint64_t StreamedRewrite::size() const { return state_->written + state_->gathered.size(); }

void StreamedRewrite::Append(std::span<const uint8_t> bytes) {
  State& s = *state_;
  if (s.tmp && s.gathered.size() + bytes.size() > kGather) s.Flush();
  if (s.tmp && bytes.size() >= kGather) {
    s.tmp->WriteAt(s.written, bytes);
    s.written += bytes.size();
  } else {
    s.gathered.insert(s.gathered.end(), bytes.begin(), bytes.end());
  }
}

void StreamedRewrite::AppendOldFrom(uint64_t offset) {
  ForEachPieceFrom(old(), offset, [&](std::span<const uint8_t> piece) { Append(piece); });
}

void StreamedRewrite::WriteAt(uint64_t offset, std::span<const uint8_t> bytes) {
  State& s = *state_;
  if (!s.tmp) {
    std::copy(bytes.begin(), bytes.end(), s.gathered.begin() + static_cast<std::ptrdiff_t>(offset));
    return;
  }
  s.Flush();
  s.tmp->WriteAt(offset, bytes);
}

void StreamedRewrite::ReadAt(uint64_t offset, std::span<uint8_t> into) {
  State& s = *state_;
  size_t done = 0;
  if (offset < s.written) {
    done = static_cast<size_t>(std::min<uint64_t>(into.size(), s.written - offset));
    s.tmp->ReadAt(offset, into.first(done));
  }
  if (done == into.size()) return;
  const uint64_t from = offset + done - s.written;
  std::copy_n(s.gathered.begin() + static_cast<std::ptrdiff_t>(from), into.size() - done,
              into.begin() + static_cast<std::ptrdiff_t>(done));
}

void StreamedRewrite::Commit(WrittenFile* written, const BeforeReplace& beforeReplace) {
  State& s = *state_;
  if (!kOpenFilesCanBeReplaced) s.old.reset();
  if (!s.tmp) s.tmp.emplace(s.target, s.path);
  s.Flush();
  const WrittenFile made = s.tmp->Finish(s.kept);
  if (beforeReplace) beforeReplace();
  s.tmp->Replace(s.target);
  if (written != nullptr) *written = made;
  ConfirmReplace(s.target, s.kept, s.path);
}

bool CanOpenForUpdate(const std::string& path, int* err) {
  return OpenForUpdate(path, err).valid();
}

void CopyFileReplacing(const std::string& source, const std::string& target) {
  ReadOnlyFile file(source);
  // A link at the backup path is replaced by the copy, never written through.
  ReplaceContent(
      NativePath(target), target, file.metadata(),
      [&](TempFile& tmp) { tmp.CopyFrom(file, source); }, nullptr);
}

FileBackup::FileBackup(std::string source, std::string target)
    : source_(std::move(source)), target_(std::move(target)) {
  linked_ = LinkReplacing(source_, target_);
  if (!linked_) CopyFileReplacing(source_, target_);
}

FileBackup::~FileBackup() {
  if (!linked_ || !SharesName(source_, target_)) return;
  try {
    CopyFileReplacing(source_, target_);
  } catch (const MsgError&) {
    // The shared name still holds what the file holds: the backup is right for now.
  }
}

void WriteFileReplacing(const std::string& path, const std::vector<uint8_t>& bytes,
                        const BeforeReplace& beforeReplace) {
  const fs::path native = NativePath(path);
  ReplaceContent(
      native, path, MetadataForReplacing(native), [&](TempFile& tmp) { tmp.WritePieces({bytes}); },
      nullptr, beforeReplace);
}

FileReplacement::FileReplacement(const std::string& path)
    : path_(path),
      native_(NativePath(path)),
      kept_(MetadataForReplacing(native_)),
      tmp_(std::make_unique<TempFile>(native_, path)) {}

FileReplacement::~FileReplacement() = default;

void FileReplacement::Append(std::span<const uint8_t> bytes) {
  tmp_->WriteAt(written_, bytes);
  written_ += bytes.size();
}

void FileReplacement::Commit() {
  tmp_->Finish(kept_);
  tmp_->Replace(native_);
  ConfirmReplace(native_, kept_, path_);
}

}  // namespace msg
