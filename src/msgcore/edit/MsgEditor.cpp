#include "msgcore/edit/MsgEditor.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <span>
#include <utility>

#include "msgcore/codec/Ls11Encoder.h"
#include "msgcore/format/BlockDigest.h"
#include "msgcore/format/DataRegion.h"
#include "msgcore/format/MsgBlock.h"
#include "msgcore/format/MsgFile.h"
#include "msgcore/platform/FileRewrite.h"
#include "msgcore/platform/FileSystem.h"
#include "msgcore/platform/ReadOnlyFile.h"
#include "msgcore/report/ErrorText.h"
#include "msgcore/text/MemoLineBreaks.h"

namespace msg {
namespace {

// The list entry at `index`; an index outside the list throws, as the list itself does.
template <typename List>
auto& Entry(List& list, int index) {
  if (index < 0 || static_cast<size_t>(index) >= list.size()) {
    throw MsgError(ErrorKind::ListIndexOutOfBounds, ErrorDetails().Number(index));
  }
  return list[static_cast<size_t>(index)];
}

CommandResult Refused(MsgError why) { return {std::move(why), {}}; }

// The new block of an import, made as its changed texts come. While they come in the
// messages' order it goes straight to the file's temporary copy: the messages before
// each changed one as they are, then its new text. The first text out of that order,
// or past the block's limits, moves what went there into memory, where the block is
// made of pieces of the old one and the new texts, and PieceMsgBlock refuses what the
// format cannot hold. The file takes the same bytes either way, and refusals and
// failures come in the same order.
class ImportedBlock {
 public:
  ImportedBlock(const std::string& path, const ByteBuffer& data, const MsgBlockView& old)
      : data_(data), old_(old), placed_(old.MsgList.size(), {0, kOld}) {
    stream_.emplace();
    if (!Written([&] { return stream_->Open(path, old.MsgList.size()); })) stream_.reset();
    if (!stream_) InMemory();
  }

  // Message `id`'s new text, valid only during the call.
  void Add(size_t id, std::string_view text) {
    if (stream_ && id >= stream_->added()) {
      StreamUpTo(id);
      if (stream_) StreamText(text);
      if (placed_[id].second != kOld) return;  // streamed
    }
    if (stream_) InMemory();
    Place(id, text);
  }

  // Once every changed text is in: the rest of the old texts, and in memory the old
  // spans that a new block would not hold as they stand.
  void Finish() {
    StreamUpTo(old_.MsgList.size());
    if (stream_) return;
    for (size_t n = 0; n < old_.MsgList.size(); ++n) {
      if (placed_[n].second == kOld && !IsWrittenSpan(OldSpan(n), old_.MsgList[n])) {
        Place(n, old_.MsgList[n]);
      }
    }
    pieces_ = PieceMsgBlock(old_.MsgList.size(), [&](size_t n) {
      const auto [at, length] = placed_[n];
      if (length == kOld) return OldSpan(n);
      return std::span<const uint8_t>(spans_.data() + at, length);
    });
  }

  // The rewrite's last step, as MsgDocument writes a block: false where the file
  // cannot be opened for update. A write that failed while the block was streamed
  // fails here, where writing it again from memory would meet the same failure.
  bool Write(MsgDocument& doc, const BeforeReplace& recheck) {
    if (failure_) throw *failure_;
    if (stream_) {
      doc.CommitBlock(*stream_, recheck);
      return true;
    }
    return doc.WriteBlock(pieces_, recheck);
  }

 private:
  // The length of a message that keeps its old span.
  static constexpr uint32_t kOld = UINT32_MAX;

  std::span<const uint8_t> OldSpan(size_t n) const {
    return std::span<const uint8_t>(data_).subspan(old_.MsgOffsets[n],
                                                   old_.MsgOffsets[n + 1] - old_.MsgOffsets[n]);
  }

  // True when the stream can take `text` next without passing the block's limits.
  bool Fits(std::string_view text) const {
    const uint64_t offset = 2 + 4 * uint64_t{old_.MsgList.size()} + stream_->spanBytes();
    return text.size() <= kMaxTextLength && offset <= UINT32_MAX;
  }

  // Streams the old texts of the messages before `end`, unless the block moves into
  // memory on the way.
  void StreamUpTo(size_t end) {
    while (stream_ && stream_->added() < end) StreamText(old_.MsgList[stream_->added()]);
  }

  // Appends the next message's text to the stream, or moves the block into memory
  // where the text does not fit. A write that fails is kept for Write: the block goes
  // on in memory, so that what the format cannot hold is refused before the rewrite,
  // as if nothing had been streamed.
  void StreamText(std::string_view text) {
    if (!Fits(text)) {
      InMemory();
      return;
    }
    const size_t n = stream_->added();
    const auto at = static_cast<uint32_t>(stream_->spanBytes());
    if (!Written([&] {
          stream_->AddText(text);
          return true;
        })) {
      InMemory();
      return;
    }
    placed_[n] = {at, static_cast<uint32_t>(text.size() + 3)};
  }

  // What a step of the stream's writing returns, or false once it has failed: its
  // failure is kept for Write, the first one only.
  template <typename Step>
  bool Written(const Step& step) {
    try {
      return step();
    } catch (const MsgError& e) {
      if (!failure_) failure_ = e;
      return false;
    }
  }

  // What the stream holds, read back, becomes the spans in memory.
  void InMemory() {
    ReserveLarge(spans_, data_.size() + data_.size() / 8);
    if (stream_) stream_->ReadSpans(spans_);
    stream_.reset();
  }

  void Place(size_t id, std::string_view text) {
    placed_[id] = {static_cast<uint32_t>(spans_.size()), static_cast<uint32_t>(text.size() + 3)};
    spans_.insert(spans_.end(), text.begin(), text.end());
    spans_.insert(spans_.end(), 3, kTerminatorByte);
  }

  const ByteBuffer& data_;
  const MsgBlockView& old_;
  std::optional<StoredBlockStream> stream_;
  std::optional<MsgError> failure_;
  // Where each message's span (text and terminator) lies in spans_, once it is there.
  std::vector<std::pair<uint32_t, uint32_t>> placed_;
  ByteBuffer spans_;
  MsgBlockPieces pieces_;
};

}  // namespace

void MsgEditor::LoadFile(const std::string& path, MsgDocument::ListTexts list) {
  doc_.LoadMsgFile(path, list);  // throws, having changed nothing, when the file is refused
  held_.reset();
  backedUp_ = false;
  unwritten_ = false;
  unwrittenMessages_.clear();
  saved_.clear();
}

void MsgEditor::LoadFileLocked(const std::string& path) {
  LoadLocked(path, MsgDocument::ListTexts::Yes);
}

void MsgEditor::LoadLocked(const std::string& path, MsgDocument::ListTexts list) {
  auto lock = std::make_unique<FileLock>(path, lockWait_);
  // A lock that another program keeps, or that fails, stops the command before anything
  // is read. A file that cannot be opened for update is read all the same: the rewrite
  // refuses it with its reason, after the entries' own refusals.
  const bool noFile = lock->state() == FileLock::State::NoFile;
  if (!noFile) {
    if (auto refusal = Usable(*lock, path)) throw std::move(*refusal);
  }
  doc_.LoadMsgFile(path, list);
  held_ = noFile ? nullptr : std::move(lock);
  backedUp_ = false;
  unwritten_ = false;
  unwrittenMessages_.clear();
  saved_.clear();
}

std::optional<MsgError> MsgEditor::Usable(const FileLock& lock, const std::string& path) const {
  if (lock.state() != FileLock::State::Unsupported) return lock.Refusal(path);
  const ErrorDetails details = ErrorDetails().Path(path).System(lock.error());
  if (!lockWait_.unlockable) return MsgError(ErrorKind::LockFailed, details);
  lockWait_.unlockable(MsgError(ErrorKind::LockUnsupported, details));
  return std::nullopt;
}

std::optional<MsgError> MsgEditor::LockUnchanged(std::unique_ptr<FileLock>& own,
                                                 bool overwriteChanged, BeforeReplace& recheck) {
  const std::string path = doc_.FileName;
  if (held_ == nullptr) {
    own = std::make_unique<FileLock>(path, lockWait_);
    if (auto refusal = Usable(*own, path)) return refusal;
  }
  const FileLock& lock = held_ != nullptr ? *held_ : *own;
  // The file as the change check found it, for the last look before the rename.
  std::optional<FileFingerprint> checked;
  if (overwriteChanged) {
    checked = LockedFingerprint(lock, path);
  } else {
    try {
      if (doc_.FileUnchanged(lock)) checked = doc_.fingerprint();
    } catch (const MsgError& e) {
      // A file too short for what its header says was cut after the load; any other
      // failure to read it is its own.
      const ErrorKind k = e.kind();
      if (k != ErrorKind::HeaderCut && k != ErrorKind::RegionCut && k != ErrorKind::FileShrank) {
        throw;
      }
    }
    if (!checked) return MsgError(ErrorKind::FileChanged, ErrorDetails().Path(path));
  }
  recheck = [this, &lock, path, checked] {
    if (beforeReplace_) beforeReplace_();
    if (LockedFingerprint(lock, path) != checked) {
      throw MsgError(ErrorKind::FileChanged, ErrorDetails().Path(path));
    }
  };
  return std::nullopt;
}

// Extract and Write need a file that can be rewritten; the same words as the
// rewrite's own refusal, before any backup is made.
std::optional<MsgError> MsgEditor::RefuseWithoutFile() const {
  int err = 0;
  if (CanOpenForUpdate(doc_.FileName, &err)) return std::nullopt;
  ErrorDetails details = ErrorDetails().Path(doc_.FileName);
  // With no file there is no reason to give, only the missing name.
  if (!doc_.FileName.empty()) details.System(err);
  return MsgError(ErrorKind::CannotWrite, details);
}

MsgError MsgEditor::CannotWriteNow() const {
  return RefuseWithoutFile().value_or(
      MsgError(ErrorKind::CannotWrite, ErrorDetails().Path(doc_.FileName)));
}

std::optional<MsgError> MsgEditor::BackUp(const std::string& suffix,
                                          std::optional<FileBackup>& backup) const {
  try {
    backup.emplace(doc_.FileName, doc_.FileName + suffix);
    return std::nullopt;
  } catch (const MsgError& e) {
    // The backup is in place; the rewrite that follows flushes the same folder, which
    // makes both renames durable or reports that it could not.
    if (e.kind() == ErrorKind::WrittenUnconfirmed) return std::nullopt;
    return MsgError(ErrorKind::BackupFailed, ErrorDetails().Path(doc_.FileName + suffix), e);
  }
}

CommandResult MsgEditor::Extract(AfterExtract then) {
  if (auto refusal = RefuseWithoutFile()) return Refused(std::move(*refusal));
  const std::string& path = doc_.FileName;
  if (doc_.state() != MsgDocument::State::Compressed) {
    return Refused(MsgError(ErrorKind::NotCompressed, ErrorDetails().Path(path)));
  }

  // The lock and the change check come first: the region is decoded from the locked
  // file, a piece at a time, so that it is never held beside the unpacked block.
  std::unique_ptr<FileLock> own;
  BeforeReplace recheck;
  if (auto refusal = LockUnchanged(own, false, recheck)) return Refused(std::move(*refusal));
  ByteBuffer unpacked;
  {
    // Closed before the rewrite, which on Windows cannot replace a file held open.
    const std::unique_ptr<ReadOnlyFile> file = (held_ != nullptr ? *held_ : *own).OpenLocked(path);
    if (file == nullptr) {
      return Refused(MsgError(ErrorKind::FileChanged, ErrorDetails().Path(path)));
    }
    const Ls11BlockReader read = [&file](uint64_t offset, uint8_t* out, size_t count) {
      file->ReadAt(kHeaderSize + offset, out, count);
    };
    try {
      unpacked =
          UnpackDataRegion(path, Decoder, doc_.Dict, read, doc_.PackedSize, doc_.UnpackedSize);
    } catch (const MsgError& e) {
      return Refused(MsgError(ErrorKind::UnpackRefused, {}, e));
    }
  }
  try {
    // Checked here, parsed into texts once written: the texts are not held beside the
    // file's copies while it is rewritten.
    CheckMsgBlock(unpacked);
  } catch (const MsgError& e) {
    return Refused(MsgError(ErrorKind::ExtractedNotABlock, ErrorDetails().Path(path), e));
  }

  std::optional<FileBackup> backup;
  if (auto refusal = BackUp(".old", backup)) return Refused(std::move(*refusal));
  ByteBuffer previous = std::exchange(doc_.Unpacked, std::move(unpacked));
  // The file now holds the unpacked block: the editor follows it.
  const auto follow = [&] {
    held_.reset();      // the lock was on the file that the rewrite replaced
    backedUp_ = false;  // the file as loaded is in ".old"; ".bak" is for the stored one
    unwritten_ = false;
    unwrittenMessages_.clear();
    saved_.clear();
    if (then == AfterExtract::Close) {
      Close();
    } else {
      doc_.AdoptUnpacked();
    }
  };
  try {
    if (!doc_.WriteBackUnpacked(recheck)) {
      doc_.Unpacked = std::move(previous);
      return Refused(CannotWriteNow());
    }
  } catch (const MsgError& e) {
    if (e.kind() != ErrorKind::WrittenUnconfirmed) {
      doc_.Unpacked = std::move(previous);
      if (e.kind() == ErrorKind::FileChanged) return Refused(e);  // found by the last look
      throw;
    }
    follow();
    throw;
  }
  CommandResult done{std::nullopt, ExtractDoneText(path)};
  follow();
  return done;
}

ShownMessage MsgEditor::Show(int index, DisplayMode mode) {
  return ShownMessage::FromGame(Entry(doc_.MsgList, index), mode, cache_);
}

CommandResult MsgEditor::Save(int index, std::string_view memo, const ShownMessage& shown) {
  std::string& entry = Entry(doc_.MsgList, index);
  const ShownMessage nothingShown(shown.mode());
  const ShownMessage& base = shown.GameText() == entry ? shown : nothingShown;
  std::string game;
  try {
    game = base.ToGame(memo, cache_);
  } catch (const MsgError& e) {
    return Refused(e);
  }
  if (game != entry) {
    unwritten_ = true;
    MarkUnwritten(static_cast<size_t>(index));
    saved_[static_cast<size_t>(index)].push_back(entry);
  }
  entry = std::move(game);
  return {};
}

bool MsgEditor::CanUndoSave(int index) const {
  return index >= 0 && saved_.contains(static_cast<size_t>(index));
}

bool MsgEditor::UndoSave(int index) {
  std::string& entry = Entry(doc_.MsgList, index);
  const auto it = saved_.find(static_cast<size_t>(index));
  if (it == saved_.end()) return false;
  entry = std::move(it->second.back());
  it->second.pop_back();
  if (it->second.empty()) {
    saved_.erase(it);
    Unmark(static_cast<size_t>(index));
  } else if (entry == it->second.front()) {
    Unmark(static_cast<size_t>(index));  // saved away and back: the file's text again
  } else {
    MarkUnwritten(static_cast<size_t>(index));
  }
  return true;
}

bool MsgEditor::Revert(int index) {
  std::string& entry = Entry(doc_.MsgList, index);
  const auto it = saved_.find(static_cast<size_t>(index));
  if (it == saved_.end()) return false;
  entry = std::move(it->second.front());
  saved_.erase(it);
  Unmark(static_cast<size_t>(index));
  return true;
}

void MsgEditor::Unmark(size_t index) {
  if (index < unwrittenMessages_.size()) unwrittenMessages_[index] = false;
  unwritten_ = std::find(unwrittenMessages_.begin(), unwrittenMessages_.end(), true) !=
               unwrittenMessages_.end();
}

CommandResult MsgEditor::Write(bool overwriteChanged) {
  if (auto refusal = RefuseWithoutFile()) return Refused(std::move(*refusal));
  if (!doc_.ListMatchesFile()) {
    return Refused(MsgError(ErrorKind::ListNotTheFiles, ErrorDetails().Path(doc_.FileName)));
  }
  ByteBuffer block = doc_.ListBlock();
  if (doc_.FileHoldsBlock(block)) {
    // Edits taken back by later saves leave nothing to write either.
    unwritten_ = false;
    unwrittenMessages_.clear();
    saved_.clear();
    return {std::nullopt, NothingToWriteText(doc_.FileName)};
  }
  // A second backup would replace the only copy of the file as it was loaded.
  const bool backUp = !backedUp_ || overwriteChanged;
  return Rewrite(
      overwriteChanged,
      [&](const BeforeReplace& recheck) { return doc_.WriteMsgBlock(std::move(block), recheck); },
      backUp);
}

CommandResult MsgEditor::WriteAs(const std::string& path) {
  if (path.empty()) return Refused(MsgError(ErrorKind::NoFileChosen));
  if (IsLoadedFile(path)) return Write();
  if (doc_.state() == MsgDocument::State::Empty) {
    return Refused(MsgError(ErrorKind::CannotWrite));  // as Write: no file, no messages
  }
  if (!doc_.ListMatchesFile()) {
    return Refused(MsgError(ErrorKind::ListNotTheFiles, ErrorDetails().Path(doc_.FileName)));
  }
  doc_.WriteMsgFileAs(path, beforeReplace_);
  held_.reset();  // the lock is on the file left behind
  backedUp_ = false;
  unwritten_ = false;
  unwrittenMessages_.clear();
  saved_.clear();
  return {};
}

bool MsgEditor::IsLoadedFile(const std::string& path) const {
  if (path == doc_.FileName) return true;
  if (doc_.FileName.empty()) return false;
  // Another spelling of the loaded file (through a link, with "./", in other case on
  // Windows) is that file all the same: writing it as new would skip its backup and
  // its change check.
  std::error_code error;
  return std::filesystem::equivalent(NativePath(path), NativePath(doc_.FileName), error);
}

CommandResult MsgEditor::Rewrite(bool overwriteChanged,
                                 const std::function<bool(const BeforeReplace&)>& write,
                                 bool backUp) {
  std::unique_ptr<FileLock> own;
  BeforeReplace recheck;
  if (auto refusal = LockUnchanged(own, overwriteChanged, recheck)) {
    return Refused(std::move(*refusal));
  }
  std::optional<FileBackup> backup;
  if (backUp) {
    if (auto refusal = BackUp(".bak", backup)) return Refused(std::move(*refusal));
    backedUp_ = true;
  }
  try {
    if (!write(recheck)) return Refused(CannotWriteNow());
  } catch (const MsgError& e) {
    if (e.kind() == ErrorKind::FileChanged) return Refused(e);  // found by the last look
    if (e.kind() == ErrorKind::WrittenUnconfirmed) {
      held_.reset();
      unwritten_ = false;
    }
    throw;
  }
  held_.reset();  // the lock was on the file that the rewrite replaced
  unwritten_ = false;
  unwrittenMessages_.clear();
  saved_.clear();
  return {};
}

bool MsgEditor::IsUnwritten(int index) const {
  return index >= 0 && static_cast<size_t>(index) < unwrittenMessages_.size() &&
         unwrittenMessages_[static_cast<size_t>(index)];
}

void MsgEditor::MarkUnwritten(size_t index) {
  if (unwrittenMessages_.size() <= index) unwrittenMessages_.resize(doc_.MsgList.size());
  unwrittenMessages_[index] = true;
}

void MsgEditor::Close() {
  held_.reset();
  backedUp_ = false;
  doc_.Clear();
  unwritten_ = false;
  unwrittenMessages_.clear();
  saved_.clear();
}

size_t MsgEditor::ReplaceTexts(const std::vector<TextReplacement>& replacements,
                               const std::string& source, DisplayMode mode) {
  if (!doc_.ListMatchesFile()) {
    throw MsgError(ErrorKind::ImportCompressed, ErrorDetails().Path(doc_.FileName));
  }
  ImportConversion conversion(doc_.MsgList.size(), source, doc_.FileName, mode, cache_);
  const auto current = [&](size_t id) -> std::string_view { return doc_.MsgList[id]; };
  std::vector<std::string> games;
  games.reserve(replacements.size());
  for (const TextReplacement& r : replacements) {
    const std::optional<std::string_view> game = conversion.Take(r, current);
    games.emplace_back(game.value_or(std::string_view()));
  }
  conversion.ThrowRefusal();
  size_t changed = 0;
  for (size_t k = 0; k < replacements.size(); ++k) {
    std::string& entry = doc_.MsgList[static_cast<size_t>(replacements[k].id)];
    if (games[k] == entry) continue;
    entry = std::move(games[k]);
    MarkUnwritten(static_cast<size_t>(replacements[k].id));
    ++changed;
  }
  if (changed != 0) unwritten_ = true;
  return changed;
}

size_t MsgEditor::ImportFile(const std::string& path,
                             const std::vector<TextReplacement>& replacements,
                             const std::string& source, DisplayMode mode, bool checkSources,
                             std::vector<MsgError>* warnings) {
  size_t next = 0;
  return ImportFile(
      path,
      [&](TextReplacement& r) {
        if (next == replacements.size()) return false;
        r = replacements[next++];
        return true;
      },
      source, mode, checkSources, warnings);
}

size_t MsgEditor::ImportFile(const std::string& path, const NextReplacement& next,
                             const std::string& source, DisplayMode mode, bool checkSources,
                             std::vector<MsgError>* warnings) {
  struct CloseAtEnd {
    MsgEditor& editor;
    ~CloseAtEnd() { editor.Close(); }
  } const closeAtEnd{*this};
  LoadLocked(path, MsgDocument::ListTexts::No);
  if (doc_.state() != MsgDocument::State::Unlisted) {
    throw MsgError(ErrorKind::ImportCompressed, ErrorDetails().Path(path));
  }
  // Views into the loaded block, which stays as it is until the rewrite.
  const MsgBlockView old = ParseMsgBlockView(doc_.Data, path);
  ImportedBlock block(path, doc_.Data, old);
  ImportConversion conversion(old.MsgList.size(), source, path, mode, cache_, checkSources);
  const auto current = [&](size_t id) { return old.MsgList[id]; };
  size_t changed = 0;
  for (TextReplacement r; next(r);) {
    const std::optional<std::string_view> game = conversion.Take(r, current);
    const auto id = static_cast<size_t>(r.id);
    if (!game || *game == old.MsgList[id]) continue;
    ++changed;
    block.Add(id, *game);
  }
  conversion.ThrowRefusal();
  if (warnings != nullptr) *warnings = conversion.Warnings();
  if (changed == 0) return 0;
  block.Finish();
  CommandResult written =
      Rewrite(false, [&](const BeforeReplace& recheck) { return block.Write(doc_, recheck); });
  if (!written.Done()) throw std::move(*written.refusal);
  return changed;
}

CommandResult MsgEditor::Pack() {
  if (auto refusal = RefuseWithoutFile()) return Refused(std::move(*refusal));
  const std::string path = doc_.FileName;
  const MsgDocument::State state = doc_.state();
  if (state != MsgDocument::State::Stored && state != MsgDocument::State::Extracted &&
      state != MsgDocument::State::Unlisted) {
    return Refused(MsgError(ErrorKind::AlreadyCompressed, ErrorDetails().Path(path)));
  }
  // The block as the file holds it, not the list: edits kept by Save are not packed.
  ByteBuffer& block = doc_.Data;
  const std::array<uint64_t, 2> digest = BlockDigest(block);
  Ls11Encoded packed = Ls11Encode(block);
  // A stream no shorter than the block would only make the file larger (and one of
  // the same size would mark the region stored): the file stays as it is.
  if (packed.Stream.size() >= block.size()) {
    return {std::nullopt, PackKeptStoredText(path, block.size(), packed.Stream.size())};
  }
  const auto unpackedSize = static_cast<uint32_t>(block.size());
  // The stream must decode to exactly the block; a decode that ends early is a mismatch
  // as much as one that gives other bytes. It decodes over the block itself, which a
  // decode never reads before writing, so that no second copy of a large block is held:
  // a right stream leaves every byte as it was, and the digest tells a wrong one.
  const Ls11Result result =
      Decoder.Decode(packed.Dict, packed.Stream.data(), static_cast<uint32_t>(packed.Stream.size()),
                     block.data(), unpackedSize);
  if (!result.Complete() || BlockDigest(block) != digest) {
    Close();  // the document no longer holds the file's block
    return Refused(MsgError(ErrorKind::PackMismatch, ErrorDetails().Path(path)));
  }

  std::unique_ptr<FileLock> own;
  BeforeReplace recheck;
  if (auto refusal = LockUnchanged(own, false, recheck)) return Refused(std::move(*refusal));
  std::optional<FileBackup> backup;
  if (auto refusal = BackUp(".bak", backup)) return Refused(std::move(*refusal));
  try {
    if (!WritePacked(path, packed.Dict, packed.Stream, unpackedSize, recheck)) {
      return Refused(CannotWriteNow());
    }
  } catch (const MsgError& e) {
    if (e.kind() == ErrorKind::FileChanged) return Refused(e);  // found by the last look
    if (e.kind() == ErrorKind::WrittenUnconfirmed) Close();     // the file is no longer Data
    throw;
  }
  CommandResult done{std::nullopt, PackDoneText(path, block.size(), packed.Stream.size())};
  held_.reset();  // the lock was on the file that the rewrite replaced
  backedUp_ = false;
  packed = {};  // the load reads the stream again: one copy at a time
  try {
    doc_.LoadMsgFile(path);
  } catch (const MsgError& e) {
    // Packed and backed up: only the document could not follow the file.
    Close();
    throw MsgError(ErrorKind::FailedAfterWrite, ErrorDetails().Path(path).Text(path + ".bak"), e);
  }
  unwritten_ = false;
  unwrittenMessages_.clear();
  saved_.clear();
  return done;
}

}  // namespace msg
