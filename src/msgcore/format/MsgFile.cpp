#include "msgcore/format/MsgFile.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <stdexcept>

#include "msgcore/error/MsgError.h"
#include "msgcore/format/ByteOrder.h"
#include "msgcore/format/DataRegion.h"
#include "msgcore/format/MsgBlock.h"
#include "msgcore/platform/FileRewrite.h"
#include "msgcore/platform/LargeBuffer.h"
#include "msgcore/platform/ReadOnlyFile.h"

namespace msg {
namespace {

[[noreturn]] void HeaderCut(const std::string& path, uint64_t have) {
  throw MsgError(ErrorKind::HeaderCut, ErrorDetails().Path(path).Have(have));
}

// The old file's header, which must be whole, as the start of a rewrite.
std::array<uint8_t, kHeaderSize> ReadHeader(ReadOnlyFile& old, const std::string& path) {
  if (old.size() < kHeaderSize) HeaderCut(path, old.size());
  std::array<uint8_t, kHeaderSize> header;
  old.ReadAt(0, header.data(), kHeaderSize);
  return header;
}

constexpr uint8_t kMarker[1] = {kEndMarker};

// The header of a stored file holding a block of `size` bytes, made from the old file's:
// both sizes set, and a file cut inside its header gets the rest of it as zero bytes.
std::array<uint8_t, kHeaderSize> StoredHeader(ReadOnlyFile& old, uint32_t size) {
  std::array<uint8_t, kHeaderSize> header{};
  old.ReadAt(0, header.data(), static_cast<size_t>(std::min<uint64_t>(old.size(), kHeaderSize)));
  WriteBe32(header.data() + kPackedSizeOffset, size);
  WriteBe32(header.data() + kUnpackedSizeOffset, size);
  return header;
}

}  // namespace

void WriteStoredFileAs(const std::string& path, const std::array<uint8_t, kHeaderSize>& header,
                       std::span<const uint8_t> block, const BeforeReplace& beforeReplace) {
  if (block.size() > UINT32_MAX) throw MsgError(ErrorKind::BlockTooLarge);
  std::vector<uint8_t> file;
  ReserveLarge(file, kHeaderSize + block.size() + 1);
  file.assign(header.begin(), header.end());
  const auto size = static_cast<uint32_t>(block.size());
  WriteSizeFields(file, size, size);
  file.insert(file.end(), block.begin(), block.end());
  file.push_back(kEndMarker);
  WriteFileReplacing(path, file, beforeReplace);
}

namespace {

// Where a stored file with a block of `size` bytes and its marker keeps the old one's
// bytes from.
uint64_t StoredTailFrom(uint32_t size) { return uint64_t{kHeaderSize} + size + 1; }

// Reads the header through `file` into `content`, refusing a file too short for it or
// for the data region it gives.
void ReadHeaderOf(ReadOnlyFile& file, const std::string& path, MsgFileContent& content) {
  if (file.size() < kHeaderSize) HeaderCut(path, file.size());
  uint8_t* header = content.Header.data();
  file.ReadAt(0, header, kHeaderSize);

  std::copy_n(header + kDictOffset, kDictSize, content.Dict.begin());
  content.PackedSize = ReadBe32(header + kPackedSizeOffset);
  content.UnpackedSize = ReadBe32(header + kUnpackedSizeOffset);

  if (file.size() < uint64_t{kHeaderSize} + content.PackedSize) {
    throw MsgError(ErrorKind::RegionCut,
                   ErrorDetails().Path(path).Need(content.PackedSize).Have(file.size()));
  }
}

// The digest of `size` bytes of `file` from `offset`, read a piece at a time.
Digest128 DigestOf(ReadOnlyFile& file, uint64_t offset, uint64_t size) {
  BlockDigester digester(size);
  ReadInPieces(file, offset, size, kRegionPiece, [&](std::span<const uint8_t> piece) {
    digester.Add(piece);
    return true;
  });
  return digester.Finish();
}

// Reads the header and the data region through `file`.
MsgFileContent ReadContent(ReadOnlyFile& file, const std::string& path,
                           CompressedRegion compressed = CompressedRegion::Held) {
  MsgFileContent content;
  ReadHeaderOf(file, path, content);
  if (!content.IsStored() && compressed == CompressedRegion::Digested) {
    content.RegionDigest = DigestOf(file, kHeaderSize, content.PackedSize);
    content.fingerprint = {file.size(), file.mtimeSeconds(), file.mtimeNanoseconds()};
    return content;
  }
  try {
    ReserveLarge(content.Data, content.PackedSize);
    content.Data.resize(content.PackedSize);
  } catch (const std::bad_alloc&) {
    throw MsgError(ErrorKind::RegionTooLarge, ErrorDetails().Path(path).Need(content.PackedSize));
  }
  file.ReadAt(kHeaderSize, content.Data.data(), content.Data.size());
  content.fingerprint = {file.size(), file.mtimeSeconds(), file.mtimeNanoseconds()};
  return content;
}

// Rewrites `path` with the pieces `compose` makes, which start with a whole header
// and then the whole data region the header's packed size gives, and gives what was
// written to `written` once it is in place.
bool Rewrite(const std::string& path, const std::function<NewContent(ReadOnlyFile&)>& compose,
             WrittenContent* written, const BeforeReplace& beforeReplace) {
  std::array<uint8_t, kHeaderSize> header{};
  WrittenFile made;
  auto keep = [&](ReadOnlyFile& old) {
    NewContent content = compose(old);
    std::copy_n(content.pieces[0].begin(), kHeaderSize, header.begin());
    return content;
  };
  const auto tell = [&] {
    if (written != nullptr) {
      *written = {{made.size, made.mtimeSeconds, made.mtimeNanoseconds}, header};
    }
  };
  try {
    if (!RewriteFileFrom(path, keep, &made, beforeReplace)) return false;
  } catch (const MsgError& e) {
    if (e.kind() == ErrorKind::WrittenUnconfirmed) tell();
    throw;
  }
  tell();
  return true;
}

}  // namespace

MsgFileContent ReadMsgFile(const std::string& path, CompressedRegion compressed) {
  ReadOnlyFile file(path);
  return ReadContent(file, path, compressed);
}

MsgFileSummary ReadMsgFileSummary(const std::string& path) {
  ReadOnlyFile file(path);
  MsgFileContent content;
  ReadHeaderOf(file, path, content);
  MsgFileSummary summary{content.PackedSize, content.UnpackedSize, 0};
  if (!content.IsStored()) return summary;
  // The count, then the offset table it gives, as far as the block holds them.
  const uint32_t size = content.PackedSize;
  std::vector<uint8_t> table(2 + 4 * size_t{kMaxMessages});
  size_t have = std::min<size_t>(size, 2);
  file.ReadAt(kHeaderSize, table.data(), have);
  if (have == 2) {
    have = std::min<size_t>(size, 2 + 4 * size_t{ReadLe16(table.data())});
    file.ReadAt(kHeaderSize + 2, table.data() + 2, have - 2);
  }
  const std::span<const uint8_t> head(table.data(), have);
  summary.MsgCount = CheckMsgTable(head, size, path);
  return summary;
}

namespace {

// The file that `lock` holds, where it still has the size and time in `fingerprint`
// and is long enough for `length` bytes; nullptr otherwise. A file that another
// program renamed over ours is a change, whatever its bytes.
std::unique_ptr<ReadOnlyFile> OpenUnmoved(const FileLock& lock, const std::string& path,
                                          const FileFingerprint& fingerprint, uint64_t length) {
  std::unique_ptr<ReadOnlyFile> file = lock.OpenLocked(path);
  if (file == nullptr || file->size() != fingerprint.size ||
      file->mtimeSeconds() != fingerprint.mtimeSeconds ||
      file->mtimeNanoseconds() != fingerprint.mtimeNanoseconds || file->size() < length) {
    return nullptr;
  }
  return file;
}

// True when `file` holds `expected` from `offset`, read in pieces small enough to stay
// in the cache.
bool Holds(ReadOnlyFile& file, uint64_t offset, std::span<const uint8_t> expected) {
  size_t at = 0;
  return ReadInPieces(
      file, offset, expected.size(), size_t{256} << 10, [&](std::span<const uint8_t> piece) {
        const bool same = std::memcmp(piece.data(), expected.data() + at, piece.size()) == 0;
        at += piece.size();
        return same;
      });
}

}  // namespace

bool FileStillHolds(const FileLock& lock, const std::string& path,
                    const FileFingerprint& fingerprint, std::span<const uint8_t> header,
                    std::span<const uint8_t> region) {
  const std::unique_ptr<ReadOnlyFile> file =
      OpenUnmoved(lock, path, fingerprint, header.size() + region.size());
  return file != nullptr && Holds(*file, 0, header) && Holds(*file, header.size(), region);
}

bool FileStillHolds(const FileLock& lock, const std::string& path,
                    const FileFingerprint& fingerprint, std::span<const uint8_t> header,
                    uint32_t regionSize, const Digest128& regionDigest) {
  const std::unique_ptr<ReadOnlyFile> file =
      OpenUnmoved(lock, path, fingerprint, header.size() + uint64_t{regionSize});
  return file != nullptr && Holds(*file, 0, header) &&
         DigestOf(*file, header.size(), regionSize) == regionDigest;
}

std::optional<FileFingerprint> LockedFingerprint(const FileLock& lock, const std::string& path) {
  const std::unique_ptr<ReadOnlyFile> locked = lock.OpenLocked(path);
  if (locked == nullptr) return std::nullopt;
  return FileFingerprint{locked->size(), locked->mtimeSeconds(), locked->mtimeNanoseconds()};
}

bool FileKeepsFingerprint(const FileLock& lock, const std::string& path,
                          const FileFingerprint& fingerprint) {
  return LockedFingerprint(lock, path) == fingerprint;
}

ByteBuffer ReadMessageBlock(const std::string& path) {
  ReadOnlyFile file(path);
  MsgFileContent header;
  ReadHeaderOf(file, path, header);
  if (header.IsStored()) return ReadContent(file, path).Data;
  // Only the block is held whole; the stream comes a piece at a time.
  const Ls11BlockReader read = [&file](uint64_t offset, uint8_t* out, size_t count) {
    file.ReadAt(kHeaderSize + offset, out, count);
  };
  TLs11Decoder decoder;
  return UnpackDataRegion(path, decoder, header.Dict, read, header.PackedSize, header.UnpackedSize);
}

void WriteSizeFields(std::vector<uint8_t>& file, uint32_t PackedSize, uint32_t UnpackedSize) {
  if (file.size() < kHeaderSize) file.resize(kHeaderSize);
  WriteBe32(file.data() + kPackedSizeOffset, PackedSize);
  WriteBe32(file.data() + kUnpackedSizeOffset, UnpackedSize);
}

bool WriteStoredBlock(const std::string& path, std::span<const uint8_t> block,
                      WrittenContent* written, const BeforeReplace& beforeReplace) {
  return WriteStoredBlock(path, std::vector<std::span<const uint8_t>>{block},
                          static_cast<uint32_t>(block.size()), written, beforeReplace);
}

bool WriteStoredBlock(const std::string& path, const std::vector<std::span<const uint8_t>>& block,
                      uint32_t size, WrittenContent* written, const BeforeReplace& beforeReplace) {
  std::array<uint8_t, kHeaderSize> header{};
  return Rewrite(
      path,
      [&](ReadOnlyFile& old) -> NewContent {
        header = StoredHeader(old, size);
        ContentPieces pieces;
        pieces.reserve(block.size() + 2);
        pieces.push_back(header);
        pieces.insert(pieces.end(), block.begin(), block.end());
        pieces.push_back(kMarker);
        return {std::move(pieces), StoredTailFrom(size)};
      },
      written, beforeReplace);
}

bool StoredBlockStream::Open(const std::string& path, size_t count) {
  if (count > kMaxMessages) throw MsgError(ErrorKind::TooManyMessages, ErrorDetails().Have(count));
  if (!rewrite_.Open(path)) return false;
  count_ = count;
  table_.assign(2 + 4 * count, 0);
  WriteLe16(table_.data(), static_cast<uint16_t>(count));
  offset_ = table_.size();
  // The header and the table are written over these once the sizes are known.
  const std::vector<uint8_t> room(kHeaderSize + table_.size());
  rewrite_.Append(room);
  return true;
}

void StoredBlockStream::AddText(std::string_view text) {
  static constexpr uint8_t kTerminators[3] = {kTerminatorByte, kTerminatorByte, kTerminatorByte};
  CheckBlockSpan(added_, text.size(), offset_);
  rewrite_.Append({reinterpret_cast<const uint8_t*>(text.data()), text.size()});
  rewrite_.Append(kTerminators);
  WriteLe32(table_.data() + 2 + 4 * added_, static_cast<uint32_t>(offset_));
  offset_ += text.size() + 3;
  ++added_;
}

void StoredBlockStream::ReadSpans(ByteBuffer& into) {
  into.resize(static_cast<size_t>(spanBytes()));
  rewrite_.ReadAt(kHeaderSize + table_.size(), into);
}

void StoredBlockStream::Commit(const BeforeReplace& beforeReplace) {
  if (added_ != count_) throw std::logic_error("a block committed before its last message");
  if (offset_ > UINT32_MAX) throw MsgError(ErrorKind::BlockTooLarge);
  const auto size = static_cast<uint32_t>(offset_);
  ReadOnlyFile& old = rewrite_.old();
  rewrite_.Append(kMarker);
  rewrite_.AppendOldFrom(StoredTailFrom(size));
  rewrite_.WriteAt(0, StoredHeader(old, size));
  rewrite_.WriteAt(kHeaderSize, table_);
  rewrite_.Commit(nullptr, beforeReplace);
}

bool WriteBackUnpacked(const std::string& path, std::span<const uint8_t> Unpacked,
                       WrittenContent* written, const BeforeReplace& beforeReplace) {
  std::array<uint8_t, kHeaderSize> header{};
  return Rewrite(
      path,
      [&](ReadOnlyFile& old) -> NewContent {
        header = ReadHeader(old, path);
        // The packed-size field takes the unpacked-size field's bytes as they stand on
        // disk, which marks the file stored.
        std::copy_n(header.begin() + kUnpackedSizeOffset, 4, header.begin() + kPackedSizeOffset);
        return {{header, Unpacked}, uint64_t{kHeaderSize} + Unpacked.size()};
      },
      written, beforeReplace);
}

bool WritePacked(const std::string& path, const Dictionary& Dict, std::span<const uint8_t> Stream,
                 uint32_t UnpackedSize, const BeforeReplace& beforeReplace) {
  std::array<uint8_t, kHeaderSize> header{};
  // Only the header and what follows the old region are read: the old region is the
  // whole block, which the caller holds already.
  return Rewrite(
      path,
      [&](ReadOnlyFile& old) -> NewContent {
        header = ReadHeader(old, path);
        const uint32_t oldPacked = ReadBe32(header.data() + kPackedSizeOffset);
        if (old.size() < uint64_t{kHeaderSize} + oldPacked) {
          throw MsgError(ErrorKind::RegionCut,
                         ErrorDetails().Path(path).Need(oldPacked).Have(old.size()));
        }
        std::copy(Dict.begin(), Dict.end(), header.begin() + kDictOffset);
        WriteBe32(header.data() + kPackedSizeOffset, static_cast<uint32_t>(Stream.size()));
        WriteBe32(header.data() + kUnpackedSizeOffset, UnpackedSize);
        return {{header, Stream}, uint64_t{kHeaderSize} + oldPacked};
      },
      nullptr, beforeReplace);
}

}  // namespace msg
