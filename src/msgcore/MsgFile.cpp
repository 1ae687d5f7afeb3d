#include "msgcore/MsgFile.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <new>

#include "msgcore/ByteOrder.h"
#include "msgcore/DataRegion.h"
#include "msgcore/FileRewrite.h"
#include "msgcore/LargeBuffer.h"
#include "msgcore/MsgBlock.h"
#include "msgcore/MsgError.h"
#include "msgcore/ReadOnlyFile.h"

namespace msg {
namespace {

[[noreturn]] void HeaderCut(const std::string& path, uint64_t have) {
  throw MsgError(ErrorKind::HeaderCut, ErrorDetails().Path(path).Have(have));
}

// Puts `region` at offset 288 of a whole file's bytes, growing them where the region
// runs past their end; the bytes after it stay.
void PutDataRegion(std::vector<uint8_t>& file, std::span<const uint8_t> region) {
  const size_t end = kHeaderSize + region.size();
  if (file.size() < end) {
    ReserveLarge(file, end);
    file.resize(end);
  }
  std::copy(region.begin(), region.end(), file.begin() + kHeaderSize);
}

// Reads the header and the data region through `file`.
MsgFileContent ReadContent(ReadOnlyFile& file, const std::string& path) {
  if (file.size() < kHeaderSize) HeaderCut(path, file.size());
  uint8_t header[kHeaderSize];
  file.ReadAt(0, header, kHeaderSize);

  MsgFileContent content;
  std::copy_n(header + kDictOffset, kDictSize, content.Dict.begin());
  content.PackedSize = ReadBe32(header + kPackedSizeOffset);
  content.UnpackedSize = ReadBe32(header + kUnpackedSizeOffset);

  if (file.size() < uint64_t{kHeaderSize} + content.PackedSize) {
    throw MsgError(ErrorKind::RegionCut,
                   ErrorDetails().Path(path).Need(content.PackedSize).Have(file.size()));
  }
  try {
    ReserveLarge(content.Data, content.PackedSize);
    content.Data.resize(content.PackedSize);
  } catch (const std::bad_alloc&) {
    throw MsgError(ErrorKind::RegionTooLarge, ErrorDetails().Path(path).Need(content.PackedSize));
  }
  file.ReadAt(kHeaderSize, content.Data.data(), content.Data.size());
  content.fingerprint = {file.size(), file.mtimeSeconds(), file.mtimeNanoseconds(),
                         HashOfRead(header, content.Data)};
  return content;
}

// The hash that a load of the bytes `file` would take.
uint64_t HashOfFile(std::span<const uint8_t> file) {
  const size_t packed = ReadBe32(file.data() + kPackedSizeOffset);
  const size_t region = std::min(packed, file.size() - kHeaderSize);
  return HashOfRead(file.first(kHeaderSize), file.subspan(kHeaderSize, region));
}

// Rewrites `path` with `edit`, which leaves a whole header in place, and gives the
// new file's fingerprint to `written` once it is in place.
bool Rewrite(const std::string& path, const std::function<void(std::vector<uint8_t>&)>& edit,
             FileFingerprint* written) {
  uint64_t hash = 0;  // of the bytes written, taken before they are: no copy of them is kept
  WrittenFile made;
  auto keep = [&](std::vector<uint8_t>& file) {
    edit(file);
    if (written != nullptr) hash = HashOfFile(file);
  };
  const auto fingerprint = [&] {
    return FileFingerprint{made.size, made.mtimeSeconds, made.mtimeNanoseconds, hash};
  };
  try {
    if (!RewriteFile(path, keep, Shortening::Refused, &made)) return false;
  } catch (const MsgError& e) {
    if (e.kind() == ErrorKind::WrittenUnconfirmed && written != nullptr) *written = fingerprint();
    throw;
  }
  if (written != nullptr) *written = fingerprint();
  return true;
}

}  // namespace

MsgFileContent ReadMsgFile(const std::string& path) {
  ReadOnlyFile file(path);
  return ReadContent(file, path);
}

FileFingerprint ReadFingerprint([[maybe_unused]] const FileLock& lock, const std::string& path) {
#ifdef _WIN32
  // The lock keeps no handle on the file; while it is held, the path names the file
  // it locked.
  ReadOnlyFile file(path);
#else
  ReadOnlyFile file(lock.fd(), path);
#endif
  return ReadContent(file, path).fingerprint;
}

std::vector<uint8_t> ReadMessageBlock(const std::string& path) {
  MsgFileContent file = ReadMsgFile(path);
  if (file.IsStored()) return std::move(file.Data);
  TLs11Decoder decoder;
  return UnpackDataRegion(path, decoder, file.Dict, file.Data, file.UnpackedSize);
}

void WriteSizeFields(std::vector<uint8_t>& file, uint32_t PackedSize, uint32_t UnpackedSize) {
  if (file.size() < kHeaderSize) file.resize(kHeaderSize);
  WriteBe32(file.data() + kPackedSizeOffset, PackedSize);
  WriteBe32(file.data() + kUnpackedSizeOffset, UnpackedSize);
}

bool WriteStoredBlock(const std::string& path, std::span<const uint8_t> block,
                      FileFingerprint* written) {
  const auto size = static_cast<uint32_t>(block.size());
  return Rewrite(
      path,
      [&](std::vector<uint8_t>& file) {
        WriteSizeFields(file, size, size);
        PutDataRegion(file, block);
        const size_t marker = kHeaderSize + block.size();
        if (file.size() == marker) file.push_back(kEndMarker);
        file[marker] = kEndMarker;
      },
      written);
}

bool WriteBackUnpacked(const std::string& path, std::span<const uint8_t> Unpacked,
                       FileFingerprint* written) {
  return Rewrite(
      path,
      [&](std::vector<uint8_t>& file) {
        if (file.size() < kHeaderSize) HeaderCut(path, file.size());
        // The packed-size field takes the unpacked-size field's bytes as they stand on
        // disk, which marks the file stored.
        std::copy_n(file.begin() + kUnpackedSizeOffset, 4, file.begin() + kPackedSizeOffset);
        PutDataRegion(file, Unpacked);
      },
      written);
}

bool WritePacked(const std::string& path, const Dictionary& Dict, std::span<const uint8_t> Stream,
                 uint32_t UnpackedSize) {
  return RewriteFile(
      path,
      [&](std::vector<uint8_t>& file) {
        if (file.size() < kHeaderSize) HeaderCut(path, file.size());
        const uint32_t oldPacked = ReadBe32(file.data() + kPackedSizeOffset);
        if (file.size() < uint64_t{kHeaderSize} + oldPacked) {
          throw MsgError(ErrorKind::RegionCut,
                         ErrorDetails().Path(path).Need(oldPacked).Have(file.size()));
        }
        std::vector<uint8_t> packed(file.begin(), file.begin() + kHeaderSize);
        std::copy(Dict.begin(), Dict.end(), packed.begin() + kDictOffset);
        WriteSizeFields(packed, static_cast<uint32_t>(Stream.size()), UnpackedSize);
        packed.insert(packed.end(), Stream.begin(), Stream.end());
        packed.insert(packed.end(), file.begin() + kHeaderSize + oldPacked, file.end());
        file = std::move(packed);
      },
      Shortening::Allowed);
}

}  // namespace msg
