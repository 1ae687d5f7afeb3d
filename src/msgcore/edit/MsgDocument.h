#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "msgcore/format/MsgBlock.h"
#include "msgcore/format/MsgFile.h"

namespace msg {

// The editor's document: the loaded file, its data and the parsed messages. It knows
// no window: whoever shows it reads state() and ListVersion() after each operation.
//
// Every operation either completes or throws MsgError having changed nothing, in
// memory or on disk.
class MsgDocument {
 public:
  // What the data and the lists hold, as the last commands left them.
  enum class State {
    Empty,       // nothing loaded
    Stored,      // a stored file loaded: MsgList holds its messages
    Compressed,  // a compressed file loaded: Data is empty, MsgList is older
    Extracted,   // the stream was unpacked and written back: MsgList holds its messages
    Unlisted,    // a stored file loaded without listing its texts: MsgList is empty
  };
  // Whether a load lists a stored file's texts in MsgList.
  enum class ListTexts { Yes, No };

  std::string FileName;  // the file loaded last; empty until the first load
  Dictionary Dict{};
  ByteBuffer Data;      // a stored file's data region as loaded, or the unpacked block
  ByteBuffer Unpacked;  // output of the last decompression, until Data takes it
  uint32_t PackedSize = 0;
  uint32_t UnpackedSize = 0;
  uint16_t MsgCount = 0;
  std::vector<uint32_t> MsgOffsets;
  std::vector<std::string> MsgList;  // game texts; the index is the message number

  State state() const { return state_; }
  // True while MsgList holds the messages of the file named by FileName.
  bool ListMatchesFile() const { return state_ == State::Stored || state_ == State::Extracted; }
  // Goes up each time a parse replaces MsgList (a stored load, an Extract): a view's
  // number list is out of date while it has shown an older version.
  uint64_t ListVersion() const { return listVersion_; }

  // Loads `path`. A stored block is parsed at once; of a compressed one only the
  // digest is kept, for the change check (Extract reads it from the file again), and
  // MsgList stays as it was. An empty path throws NoFileChosen. On
  // failure FileName, the data and the lists stay as they were. With ListTexts::No a
  // stored block is checked as a parse checks it but not listed: the document is
  // then Unlisted, for a caller that reads the block in Data itself (a Write, a Save or
  // an import into the list is refused as for a compressed file).
  void LoadMsgFile(const std::string& path, ListTexts list = ListTexts::Yes);

  // Parses Data (PackedSize bytes) into MsgCount, MsgOffsets and MsgList. Refuses an
  // invalid block whole as BlockInvalid, naming the file.
  void ParseMsgBlock();

  // The file as the last load read it, or as the last rewrite left it.
  const FileFingerprint& fingerprint() const { return fingerprint_; }
  // True when the file that `lock` holds is still the one the last load read or the
  // last rewrite wrote. Throws as FileStillHolds.
  bool FileUnchanged(const FileLock& lock) const;

  // Writes MsgList as the file's data region with both size fields; on success Data
  // holds the new block and PackedSize and UnpackedSize its size. False when the file cannot
  // be opened for update (nothing written). A WrittenUnconfirmed failure is thrown
  // with the document already holding what was written.
  bool WriteMsgBlock();
  // The block that WriteMsgBlock makes of MsgList, and WriteMsgBlock for a block so made.
  // `beforeReplace` runs just before the new file's rename, in this and the writes below
  // (RewriteFileFrom).
  ByteBuffer ListBlock() const;
  bool WriteMsgBlock(ByteBuffer&& block, const BeforeReplace& beforeReplace = {});
  // True when `block` is byte for byte the data region that the file held when it was
  // last loaded or rewritten, as Data holds it: writing it would change nothing.
  bool FileHoldsBlock(std::span<const uint8_t> block) const;
  // The same for a block given as pieces, which may point into Data (made from the
  // texts of an Unlisted document and others). Data then no longer holds what the file
  // holds, so once the content is in place (WrittenUnconfirmed included) the document
  // is cleared, as Clear does.
  bool WriteBlock(const MsgBlockPieces& block, const BeforeReplace& beforeReplace = {});
  // The same for a block already streamed into its rewrite of the file: commits it.
  void CommitBlock(StoredBlockStream& stream, const BeforeReplace& beforeReplace = {});

  // Writes MsgList as a stored file at `path`, made or replaced whole, with the header
  // of the file last loaded or rewritten; the document then holds that file, as a load
  // of it would (the list version moves on). Throws as WriteStoredFileAs; a load of the
  // file written that fails throws FailedAfterWrite, the document as it was.
  void WriteMsgFileAs(const std::string& path, const BeforeReplace& beforeReplace = {});

  // Rewrites the file as a stored one holding Unpacked. False when the file cannot be
  // opened for update (nothing written). Changes no public field.
  bool WriteBackUnpacked(const BeforeReplace& beforeReplace = {});

  // Takes an unpacked block that WriteBackUnpacked has put into the file, and that
  // the caller has checked parses: the block is parsed and Data takes it over from
  // Unpacked, which is left empty. Nothing changes when the parse throws.
  void AdoptUnpacked();

  // Forgets the file: the document is Empty again, its buffers released, and the list
  // version moves on, so that no view takes the empty list for one it has shown.
  void Clear();

 private:
  void TakeBlock(MsgBlock&& block);

  State state_ = State::Empty;
  // The file as the last load read it or the last rewrite wrote it: its fingerprint,
  // its header, and whether Data holds its data region, or else the digest of its
  // compressed region. The change check compares the file with these; with neither
  // region nor digest it takes the file for changed.
  FileFingerprint fingerprint_;
  std::array<uint8_t, kHeaderSize> fileHeader_{};
  bool holdsFileRegion_ = false;
  std::optional<Digest128> regionDigest_;
  uint64_t listVersion_ = 0;
};

}  // namespace msg
