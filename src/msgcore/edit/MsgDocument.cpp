#include "msgcore/edit/MsgDocument.h"

#include <algorithm>
#include <utility>

#include "msgcore/error/MsgError.h"

namespace msg {
void MsgDocument::LoadMsgFile(const std::string& path, ListTexts list) {
  if (path.empty()) throw MsgError(ErrorKind::NoFileChosen);
  // A compressed region is only digested: Extract decodes it from the file, so that it
  // is never held beside the unpacked block.
  MsgFileContent content = ReadMsgFile(path, CompressedRegion::Digested);
  const bool stored = content.IsStored();
  const bool listed = stored && list == ListTexts::Yes;
  MsgBlock block;
  if (listed) {
    block = msg::ParseMsgBlock(content.Data, path);
  } else if (stored) {
    CheckMsgBlock(content.Data, path);
  }

  // Everything is checked; from here on nothing throws.
  FileName = path;
  Dict = content.Dict;
  PackedSize = content.PackedSize;
  UnpackedSize = content.UnpackedSize;
  Data = std::move(content.Data);
  fingerprint_ = content.fingerprint;
  fileHeader_ = content.Header;
  holdsFileRegion_ = stored;
  regionDigest_ = content.RegionDigest;
  if (listed) {
    TakeBlock(std::move(block));
    state_ = State::Stored;
  } else if (stored) {
    TakeBlock(MsgBlock());
    state_ = State::Unlisted;
  } else {
    state_ = State::Compressed;
  }
}

bool MsgDocument::FileUnchanged(const FileLock& lock) const {
  if (regionDigest_) {
    return FileStillHolds(lock, FileName, fingerprint_, fileHeader_, PackedSize, *regionDigest_);
  }
  return holdsFileRegion_ && Data.size() == PackedSize &&
         FileStillHolds(lock, FileName, fingerprint_, fileHeader_, Data);
}

void MsgDocument::ParseMsgBlock() {
  const size_t size = std::min<size_t>(PackedSize, Data.size());
  TakeBlock(msg::ParseMsgBlock(std::span<const uint8_t>(Data).first(size), FileName));
}

void MsgDocument::TakeBlock(MsgBlock&& block) {
  MsgCount = block.MsgCount;
  MsgOffsets = std::move(block.MsgOffsets);
  MsgList = std::move(block.MsgList);
  ++listVersion_;
}

bool MsgDocument::WriteMsgBlock() { return WriteMsgBlock(ListBlock()); }

ByteBuffer MsgDocument::ListBlock() const {
  ByteBuffer block;
  BuildMsgBlock(MsgList, block);
  return block;
}

bool MsgDocument::FileHoldsBlock(std::span<const uint8_t> block) const {
  return holdsFileRegion_ && Data.size() == PackedSize && PackedSize == UnpackedSize &&
         std::equal(block.begin(), block.end(), Data.begin(), Data.end());
}

bool MsgDocument::WriteMsgBlock(ByteBuffer&& block, const BeforeReplace& beforeReplace) {
  // Data then holds the block the file holds, as after a load: what Pack compresses,
  // and what the next change check compares.
  auto written = [&](const WrittenContent& now) {
    PackedSize = static_cast<uint32_t>(block.size());
    UnpackedSize = PackedSize;
    Data = std::move(block);
    fingerprint_ = now.fingerprint;
    fileHeader_ = now.header;
    holdsFileRegion_ = true;
    regionDigest_.reset();
  };
  WrittenContent now;
  try {
    if (!WriteStoredBlock(FileName, block, &now, beforeReplace)) return false;
  } catch (const MsgError& e) {
    if (e.kind() == ErrorKind::WrittenUnconfirmed) written(now);
    throw;
  }
  written(now);
  return true;
}

void MsgDocument::WriteMsgFileAs(const std::string& path, const BeforeReplace& beforeReplace) {
  WriteStoredFileAs(path, fileHeader_, ListBlock(), beforeReplace);
  try {
    LoadMsgFile(path);
  } catch (const MsgError& e) {
    // Written: only the document could not follow it, and holds its messages still.
    throw MsgError(ErrorKind::FailedAfterWrite, ErrorDetails().Path(path), e);
  }
}

bool MsgDocument::WriteBlock(const MsgBlockPieces& block, const BeforeReplace& beforeReplace) {
  try {
    if (!WriteStoredBlock(FileName, block.pieces, block.size, nullptr, beforeReplace)) return false;
  } catch (const MsgError& e) {
    if (e.kind() == ErrorKind::WrittenUnconfirmed) Clear();
    throw;
  }
  Clear();
  return true;
}

void MsgDocument::CommitBlock(StoredBlockStream& stream, const BeforeReplace& beforeReplace) {
  try {
    stream.Commit(beforeReplace);
  } catch (const MsgError& e) {
    if (e.kind() == ErrorKind::WrittenUnconfirmed) Clear();
    throw;
  }
  Clear();
}

bool MsgDocument::WriteBackUnpacked(const BeforeReplace& beforeReplace) {
  WrittenContent now;
  // The file holds Unpacked now, which Data takes over in AdoptUnpacked.
  auto written = [&] {
    fingerprint_ = now.fingerprint;
    fileHeader_ = now.header;
    holdsFileRegion_ = false;
    regionDigest_.reset();
  };
  try {
    if (!msg::WriteBackUnpacked(FileName, Unpacked, &now, beforeReplace)) return false;
  } catch (const MsgError& e) {
    if (e.kind() == ErrorKind::WrittenUnconfirmed) written();
    throw;
  }
  written();
  return true;
}

void MsgDocument::AdoptUnpacked() {
  MsgBlock parsed = msg::ParseMsgBlock(Unpacked, FileName);
  // Moved, not copied: nothing reads Unpacked once the file holds it, and a third copy
  // of the block beside the texts would be the command's peak of memory.
  Data = std::move(Unpacked);
  Unpacked.clear();
  PackedSize = UnpackedSize;
  holdsFileRegion_ = true;
  TakeBlock(std::move(parsed));
  state_ = State::Extracted;
}

void MsgDocument::Clear() {
  const uint64_t version = listVersion_;
  *this = MsgDocument();
  listVersion_ = version + 1;
}

}  // namespace msg
