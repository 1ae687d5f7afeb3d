#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "msgcore/codec/Ls11.h"
#include "msgcore/format/BlockDigest.h"
#include "msgcore/format/FileFingerprint.h"
#include "msgcore/platform/FileLock.h"
#include "msgcore/platform/FileRewrite.h"
#include "msgcore/platform/LargeBuffer.h"

// The message file: a 288-byte header and one data region.
//
//   0..15    not interpreted, never written
//   16..271  Dict, the LS11 literal table
//   272..275 PackedSize, big-endian: bytes in the data region
//   276..279 UnpackedSize, big-endian: bytes once unpacked
//   280..287 not interpreted, never written
//   288..    the data region: a message block when the two sizes are equal
//            (stored), an LS11 stream when they differ (compressed)
//
// Bytes past 288 + PackedSize are no part of the document: they are never read by a
// load and never removed by a rewrite.
namespace msg {

inline constexpr size_t kDictOffset = 16;
inline constexpr size_t kPackedSizeOffset = 272;
inline constexpr size_t kUnpackedSizeOffset = 276;
inline constexpr size_t kHeaderSize = 288;

// What a load takes from a message file.
struct MsgFileContent {
  std::array<uint8_t, kHeaderSize> Header{};  // bytes 0..287 as read
  Dictionary Dict{};
  uint32_t PackedSize = 0;
  uint32_t UnpackedSize = 0;
  ByteBuffer Data;              // exactly PackedSize bytes from offset 288
  FileFingerprint fingerprint;  // the file as this load read it
  // In place of Data, for a compressed region that the load only digested.
  std::optional<Digest128> RegionDigest;

  bool IsStored() const { return PackedSize == UnpackedSize; }
};

// What a load keeps of a compressed data region: its bytes, or only their digest (read
// a piece at a time), for a caller that decodes from the file when it needs them.
enum class CompressedRegion { Held, Digested };

// Reads the header and the data region of `path`. Throws MsgError naming the file
// when it cannot be read (CannotRead, NotRegularFile, FileShrank), is shorter than
// its header promises (HeaderCut, RegionCut), or is too large to hold in memory
// (RegionTooLarge); no buffer is sized from a header value the file does not back.
MsgFileContent ReadMsgFile(const std::string& path,
                           CompressedRegion compressed = CompressedRegion::Held);

// What info reports of a message file: its sizes and, when it is stored, its message
// count.
struct MsgFileSummary {
  uint32_t PackedSize = 0;
  uint32_t UnpackedSize = 0;
  uint16_t MsgCount = 0;  // 0 for a compressed file

  bool IsStored() const { return PackedSize == UnpackedSize; }
};

// Reads only what the summary holds: the header and, for a stored file, the count and
// the offset table of its block, which CheckMsgTable checks; no text, nothing of a
// compressed region, however large the file. Throws as ReadMsgFile does for the
// header, and BlockInvalid for a table CheckMsgTable refuses.
MsgFileSummary ReadMsgFileSummary(const std::string& path);

// True when the message file that `lock` holds (named `path` in failures) has the size
// and time in `fingerprint` and holds `header` and, from offset 288, `region`: the
// change check before a rewrite, which compares the file with what the last load read
// or the last rewrite wrote, piece by piece. A file that the path no longer names (one
// renamed over it) is no longer held. Throws MsgError naming the file when it
// cannot be read (CannotRead, NotRegularFile, FileShrank).
bool FileStillHolds(const FileLock& lock, const std::string& path,
                    const FileFingerprint& fingerprint, std::span<const uint8_t> header,
                    std::span<const uint8_t> region);
// The same for a region of `regionSize` bytes known by its digest, as a load that
// digested it gives it.
bool FileStillHolds(const FileLock& lock, const std::string& path,
                    const FileFingerprint& fingerprint, std::span<const uint8_t> header,
                    uint32_t regionSize, const Digest128& regionDigest);

// The look just before a rewrite's rename: the file that `lock` holds is still named
// `path` and has the size and time in `fingerprint`, as the change check found them. A
// write since then moves its time; the bytes are not read again, so that the look
// takes no longer than a stat. Throws as FileStillHolds.
bool FileKeepsFingerprint(const FileLock& lock, const std::string& path,
                          const FileFingerprint& fingerprint);
// The fingerprint of the file that `lock` holds, or nothing where `path` no longer
// names it.
std::optional<FileFingerprint> LockedFingerprint(const FileLock& lock, const std::string& path);

// The message block of `path`: the data region as stored, or unpacked in memory when
// it is compressed (failing as UnpackDataRegion does), the region read a piece at a
// time so that only the block is held whole. The file is only read.
ByteBuffer ReadMessageBlock(const std::string& path);

// What a rewrite put in place: the new file's fingerprint and the header it wrote.
struct WrittenContent {
  FileFingerprint fingerprint;
  std::array<uint8_t, kHeaderSize> header{};
};

// Writes both sizes big-endian at offsets 272..279 of a whole file's bytes.
void WriteSizeFields(std::vector<uint8_t>& file, uint32_t PackedSize, uint32_t UnpackedSize);

// Rewrites `path` as a stored file holding `block` (as BuildMsgBlock makes it): both
// size fields take its size, and the data region from 288 holds it and one byte FF
// after it. Returns false, having written nothing, when the file cannot be opened for
// update; throws MsgError when a later step fails (as RewriteFile). `written`, when
// given, receives what was written once it is in place.
// `beforeReplace` runs just before the rename, as RewriteFileFrom has it; so for the
// rewrites below.
bool WriteStoredBlock(const std::string& path, std::span<const uint8_t> block,
                      WrittenContent* written = nullptr, const BeforeReplace& beforeReplace = {});
// The same for a block of `size` bytes given as pieces written one after the other.
bool WriteStoredBlock(const std::string& path, const std::vector<std::span<const uint8_t>>& block,
                      uint32_t size, WrittenContent* written = nullptr,
                      const BeforeReplace& beforeReplace = {});

// Makes `path` (or replaces it whole) a stored file holding `block`: the header is
// `header` with both sizes set to the block's, and FF follows the block. Nothing of
// an older file at `path` is kept but its owner, group and permissions. Throws MsgError
// naming `path`, as WriteFileReplacing.
void WriteStoredFileAs(const std::string& path, const std::array<uint8_t, kHeaderSize>& header,
                       std::span<const uint8_t> block, const BeforeReplace& beforeReplace = {});

// WriteStoredBlock for a block of `count` messages whose texts come one at a time, in
// the messages' order: each goes to the new file as it comes, for a caller that would
// otherwise hold them all. Open, AddText for every message, then Commit; a stream not
// committed leaves the file as it was.
class StoredBlockStream {
 public:
  // False, with nothing made, where the file cannot be opened for update; throws as a
  // rewrite does where its temporary file cannot be made, and TooManyMessages.
  bool Open(const std::string& path, size_t count);
  // The next message's text, which the block holds followed by 05 05 05. Throws as
  // BuildMsgBlock does for a text the format cannot hold, or as a write that fails.
  void AddText(std::string_view text);
  size_t added() const { return added_; }
  // The bytes of their spans, from the table's end: where the next one starts there.
  uint64_t spanBytes() const { return offset_ - table_.size(); }
  // The spans of the messages added so far, one after the other as the block holds
  // them from its table's end, whatever became of their writing, as the whole of
  // `into`: to carry on in memory.
  void ReadSpans(ByteBuffer& into);
  // Once every message is added: the header with both sizes, the offset table, the
  // end marker and the old file's bytes past the new data region, then the rewrite's
  // flush and rename. Fails as WriteStoredBlock does.
  void Commit(const BeforeReplace& beforeReplace = {});

 private:
  StreamedRewrite rewrite_;
  size_t count_ = 0;
  size_t added_ = 0;
  std::vector<uint8_t> table_;
  uint64_t offset_ = 0;  // where the next span starts in the block
};

// Rewrites `path` as a stored file holding `Unpacked`: the packed-size field takes
// the bytes of the unpacked-size field as they stand in the file, and the data region
// from 288 holds `Unpacked`. Returns false, having written nothing, when the file
// cannot be opened for update; throws MsgError when a later step fails (HeaderCut
// for a file that has shrunk below its header). `written` as for WriteStoredBlock.
bool WriteBackUnpacked(const std::string& path, std::span<const uint8_t> Unpacked,
                       WrittenContent* written = nullptr, const BeforeReplace& beforeReplace = {});

// Rewrites `path` as a compressed file holding `Stream`: the header takes `Dict` and
// the sizes (PackedSize = Stream.size(), which must differ from UnpackedSize), the data
// region from 288 becomes the stream, and the bytes that followed the old region
// follow the new one, so the file is shorter by what the stream saves. Returns false,
// having written nothing, when the file cannot be opened for update; throws MsgError
// when a later step fails (HeaderCut, RegionCut for a file that has changed).
bool WritePacked(const std::string& path, const Dictionary& Dict, std::span<const uint8_t> Stream,
                 uint32_t UnpackedSize, const BeforeReplace& beforeReplace = {});

}  // namespace msg
