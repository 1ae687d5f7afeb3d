#pragma once

#include <cstdint>

namespace msg {

// What went wrong, one value per sentence the user can read. The details that a kind
// uses (ErrorDetails) are named beside it; ErrorText makes the sentence.
enum class ErrorKind : uint8_t {
  // Reading and rewriting files.
  NoFileChosen,        // a load was given an empty path
  CannotRead,          // path, systemError: opening, inspecting or reading failed
  NotRegularFile,      // path: a device, pipe or socket where a file was expected
  FileShrank,          // path, offset: the file ended there while it was being read
  CannotWrite,         // path (systemError where known): no file, or not open for update
  WriteFailed,         // path, systemError: a write, flush or close of the new content failed
  CannotCreateTemp,    // path, systemError: no temporary file beside the file for its rewrite
  CannotKeepOwner,     // path, systemError: the new content cannot take the old owner and group
  CannotSetMode,       // path, systemError: the new content cannot take the old permissions
  CannotReplace,       // path, systemError: the rename over the original failed
  CannotResolveLink,   // path, systemError: a symbolic link whose target cannot be resolved
  WrittenUnconfirmed,  // path, systemError: the new content is in place, the folder's flush failed
  FileChanged,         // path: the file is no longer what was loaded (size, time or content)
  BackupFailed,        // path (the backup's), cause: the copy before a rewrite failed
  OutputFailed,        // systemError (0 when unknown): standard output could not be written
  FailedAfterWrite,    // path, text (its backup, or empty), cause: the file holds its new
                       // content; what came after (a read of it, the report) failed
  LockWaiting,         // path, have (the seconds it waits at most, 0 for no bound): a note that
                       // another program holds the file's lock and that the command waits
  LockTimedOut,        // path, have (seconds): another program held the lock all that time
  LockCancelled,       // path: the user gave up waiting for the lock
  LockFailed,          // path, systemError: the lock could not be taken
  LockUnsupported,     // path, systemError: a warning that the file system takes no lock, so the
                       // rewrite goes on unlocked (where no one hears it, LockFailed refuses)

  // The message file's header and data region.
  HeaderCut,         // path, have: shorter than the 288-byte header
  RegionCut,         // path, need (PackedSize), have: shorter than 288 + PackedSize
  RegionTooLarge,    // path, need: the data region cannot be held in memory
  UnpackedTooLarge,  // path, need (UnpackedSize): the unpacked block cannot be held in memory
  StreamDamaged,     // path, end, have (bytes produced), need: the LS11 stream did not decode whole

  // The message block.
  BlockTooShort,      // have: fewer than the 2 bytes of the message count
  OffsetTableCut,     // number, need, have: the offset table runs past the block
  OffsetPastBlock,    // number, offset, have: a message's offset lies past the block
  OffsetsNotRising,   // number, offset, need (the next offset): offsets must rise strictly
  SpanTooLong,        // number, have (the span's bytes): its text is over 65,535 bytes
  BlockInvalid,       // path, cause: the file's block was refused
  TooManyMessages,    // have: more messages than a block can count
  MessageTooLong,     // number, have: a text over 65,535 bytes cannot be written
  BlockTooLarge,      // a block past 4 GB cannot be written
  Ls11BlockTooLarge,  // have: a block too large for the LS11 format's sizes

  // The editor's commands.
  NotCompressed,         // path: Extract of data that is not compressed
  UnpackRefused,         // cause: Extract stopped because the stream did not unpack
  ExtractedNotABlock,    // path, cause: the unpacked bytes are no valid block
  ListNotTheFiles,       // path: Write while the list holds another file's messages
  ListIndexOutOfBounds,  // number: a message index outside the list

  // Texts between Unicode, the display code and the game's code.
  NotUtf8,             // position, offset (the byte): bytes that are not UTF-8
  ZeroCharacter,       // position: U+0000 in a text
  NoGbkCode,           // position, text, codePoint: a character GBK cannot hold
  SaveRefused,         // characters, more: changed characters that cannot be stored
  DisplayTextTooLong,  // have: the text takes over 65,535 bytes in the display code
  CodeTableMissing,    // the compiled-in code table is empty
  CodeTableShort,      // have, need: the code table is shorter than its layout
  ReadingUnavailable,  // text (the option that chooses the table, where the caller has one):
                       // this build has no reading mode, or the caller gave no conversion for it
  ReadingDataMissing,  // path (the OpenCC configuration), text (OpenCC's words): it did not load

  // msgtool import.
  JsonUnreadable,     // path: the replacements file cannot be opened
  JsonInvalid,        // path, offset (the byte, from 1, where the parser stopped): not JSON
  JsonNotArray,       // path: JSON, but not an array
  JsonItemMalformed,  // path, position (the item, from 1): no integer "id" and string "text"
  JsonIdOutOfRange,   // path, position (the item), number (the id): no message can have the id
  JsonKeyRepeated,    // path, position (the item), text (the key): a key given twice in an item
  FormatUnknown,      // path: neither --format nor the file's extension names po, csv or json
  ExportOverSource,   // path: an export's output names the message file it reads
  PoInvalid,          // path, line, text (that line, shortened): the file is no valid PO
  PoCannotHold,       // number, position: a text holding U+0004, PO's context separator
  PoNotUtf8,          // path, text (the header's charset, or "UTF-16LE" or "UTF-16BE" for a
                      // file saved so): a PO file not in UTF-8
  PoZeroByte,         // path, line: a zero byte, which would end the text there
  CsvInvalid,         // path, line, text (that line, shortened): a quote out of place
  CsvNotUtf8,         // path, line, text ("UTF-16LE" or "UTF-16BE", or empty for another
                      // code): the bytes there are not UTF-8
  CsvSeparator,  // path, line (1), text (the separator): the columns are not separated by commas
  CsvHeaderMissing,    // path: the first row is not id,text or id,text,source
  CsvRowMalformed,     // path, line, have (fields): a row without 2 or 3 fields
  ImportIdInvalid,     // path, line or position (the entry), text (as written): no message number
  ImportCompressed,    // path: import into a file that is still compressed
  NoSuchMessage,       // path, number (the id), have (messages): the file has no such message
  DuplicateId,         // line or position: the entry there gave the same message before
  TextTooLong,         // have, need: a text of more UTF-8 bytes than any message can hold
  ImportEntryRefused,  // path, line or position (the entry), number (the id), text (the message
                       // file, where known), cause: the entry cannot be imported
  SourceMismatch,      // path (the import file), entries, more, have (the DisplayMode imported
                       // in, as its value): entries made from other texts than the messages hold
  FromAnotherFile,     // path (the import file), text (the file it records), have (that file's
                       // messages), need (this file's), offset (entries whose source differs)
  OtherDisplayMode,    // path (the import file), have (the DisplayMode it records, as its
                       // value), need (the one asked for): a file exported in another mode
  FromOtherBlock,      // path (the import file), text (the file it records): a note that the
                       // block it was exported from is not this file's block now
  StoredAsOther,       // path, line or position (the entry), number (the id), characters (with
                       // storedAs), more: a warning that characters are kept as others
  ControlCharacter,    // path, line or position (the entry), number (the id), position (of the
                       // character), codePoint: a warning of a control character in a text
  MoreStoredAsOther,   // path, more: the texts kept with other characters beyond those listed

  // msgtool update.
  UpdateNeedsSource,  // path: a translation without the texts it was made from (JSON, or a
                      // CSV without its source column) cannot be updated

  // msgtool pack.
  AlreadyCompressed,  // path: pack of a file whose data region is compressed
  PackMismatch,       // path: the new stream does not decode to exactly the block
};

}  // namespace msg
