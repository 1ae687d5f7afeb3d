#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "msgcore/codec/Ls11.h"
#include "msgcore/edit/ConversionCache.h"
#include "msgcore/edit/ImportConversion.h"
#include "msgcore/edit/MsgDocument.h"
#include "msgcore/edit/ShownMessage.h"
#include "msgcore/error/MsgError.h"
#include "msgcore/platform/FileLock.h"
#include "msgcore/platform/FileRewrite.h"
#include "msgcore/text/DisplayMode.h"

namespace msg {

// How a command that can be refused ended. A refused command changed nothing, in
// memory or on disk; its refusal is shown to the user as a message, not as an error.
struct CommandResult {
  std::optional<MsgError> refusal;  // why the command stopped
  std::string report;               // on success, what to tell the user (may be empty)

  bool Done() const { return !refusal.has_value(); }
};

// Gives an import's replacements one at a time: fills `r` and returns true, or returns
// false after the last. The text stays valid until the next call.
using NextReplacement = std::function<bool(TextReplacement& r)>;

// What Extract leaves in the editor once the file is written: its texts, to edit
// next, or nothing (the editor closed), for a caller that only wanted the file. The
// texts of 65,535 messages cost a command that ends there a fifth of its time.
enum class AfterExtract { ListTexts, Close };

// The editor's commands over the document, with explicit arguments and no window:
// the Qt window and msgtool both drive them. A command that can be refused returns a
// CommandResult; an index outside the message list throws ListIndexOutOfBounds, and
// a disk operation that fails after its checks throws MsgError, for the window's
// exception display. Either way the file and the editor's state stay as they were,
// except after WrittenUnconfirmed: the file and the editor then hold the new content.
//
// Extract and Write rewrite the file under its FileLock, and only while it is still
// what was loaded (the document's fingerprint): otherwise they refuse as FileChanged
// before any backup is made. Just before the new file is renamed over the old one they
// look once more (its size and time), so that a program that takes no lock and changes
// the file meanwhile is refused as FileChanged too, its change kept; the backup made
// by then stays.
class MsgEditor {
 public:
  MsgEditor() = default;
  // Shows, saves and imports through `cache`: one that can read (ConversionCache.h)
  // for DisplayMode::Reading.
  explicit MsgEditor(ConversionCache cache) : cache_(std::move(cache)) {}

  // How every lock that the commands take waits while another program holds the file,
  // and whom it tells. By default it waits without end, and a file system that takes
  // no lock is refused (LockFailed), since no one would hear that the rewrite goes on
  // unlocked; with `unlockable` set it goes on, with the change checks.
  void SetLockWait(LockWait wait) { lockWait_ = std::move(wait); }
  // For tests: `hook` runs in each rewrite just before that last look at the file (in
  // Write as, before its rename), in place of a program that changes the file then.
  void SetBeforeReplace(std::function<void()> hook) { beforeReplace_ = std::move(hook); }

  // Load: the file at `path`, its texts listed or not as `list` asks (throws as
  // MsgDocument::LoadMsgFile).
  void LoadFile(const std::string& path, MsgDocument::ListTexts list = MsgDocument::ListTexts::Yes);
  // Load, holding the file's lock until the next rewrite, load or Close: a
  // read-modify-rewrite in one go (as ImportFile does) that no other of our processes
  // can interleave. Waits while another holds the lock.
  void LoadFileLocked(const std::string& path);
  // Extract: unpacks a compressed data region and rewrites the file stored, after
  // copying it to FileName + ".old"; the report says so. Then, as `then` asks, the
  // list holds the texts the file now holds, or the editor is closed.
  CommandResult Extract(AfterExtract then = AfterExtract::ListTexts);
  // The reading mode's conversion for Show, Save and the imports from now on (until
  // then that mode refuses with ReadingUnavailable); `reading` must outlive the editor.
  void UseReading(const ReadingConversion& reading) { cache_ = ConversionCache(reading); }
  // Show: message `index` as the memo shows it in `mode`.
  ShownMessage Show(int index, DisplayMode mode);
  // Save: `memo`, a (possibly edited) copy of shown.MemoText(), back into message
  // `index` (in memory only), typed characters converted in the mode `shown` was made
  // in. Characters still as `shown` showed them keep their game bytes while `shown`
  // still stands for the message; otherwise every character counts as typed. A text
  // that cannot be stored is refused (SaveRefused, NotUtf8, DisplayTextTooLong).
  CommandResult Save(int index, std::string_view memo, const ShownMessage& shown);
  // Undo save: message `index` back to what it held before its last Save that changed
  // it, unmarked once it holds the file's text again; false, changing nothing, when no
  // such Save is left since the load or the last Write. Revert: message `index` back
  // to the file's text, forgetting its Saves; false when none changed it. An index
  // outside the list throws ListIndexOutOfBounds. Edits made by ReplaceTexts are not
  // taken back.
  bool CanUndoSave(int index) const;
  bool UndoSave(int index);
  bool Revert(int index);
  // Write: every message into the file. The first Write after a load copies the file
  // to FileName + ".bak" first; later ones keep that copy, the only one of the file as
  // it was loaded. With `overwriteChanged`, a file changed since the load is
  // overwritten all the same, after a backup of its own: it is not the file loaded.
  // When the file already holds the block that Write would make, nothing is written
  // (no backup either) and the report says so.
  CommandResult Write(bool overwriteChanged = false);
  // Write as: every message into a new file at `path` (or one replaced whole), with the
  // loaded file's header; the editor then holds that file, as after a load of it, and
  // the loaded file stays as it is. Where `path` is the loaded file, under any
  // spelling or link, a Write. Refused
  // as Write is with no file or while the list is not the file's; throws as
  // MsgDocument::WriteMsgFileAs, the editor then as it was.
  CommandResult WriteAs(const std::string& path);
  // Pack: compresses a stored file's block into an LS11 stream and rewrites the file
  // compressed, after checking that the stream decodes to exactly the block and
  // copying the file to FileName + ".bak"; the report gives both sizes. The document
  // then holds the compressed file, as a load of it would. A stream no shorter than
  // the block is not written: the file stays stored, and the report says so. An
  // Unlisted document packs as a stored one. A stream that fails the check is refused
  // as PackMismatch and the editor is closed, since the check decodes over the block.
  // Once the file is packed, a failure to read it back throws FailedAfterWrite, naming
  // the backup, with the editor closed.
  CommandResult Pack();
  // Close: forgets the file and releases the document's buffers; the editor is as
  // new, with no file.
  void Close();

  // Replaces several messages' texts, each as if typed over the message as Show shows
  // it in `mode`, so that untouched characters keep their bytes; every line break (LF,
  // CR LF or a lone CR) counts as the memo's. Everything is checked before anything
  // changes: a list that is not the file's throws ImportCompressed; an entry that cannot
  // be imported throws ImportEntryRefused naming `source` (the import file), the entry's
  // place and id, with the reason as its cause: NoSuchMessage for an id outside the
  // list, DuplicateId for an id given before, TextTooLong for a text no message can
  // hold and ZeroCharacter for U+0000 (these come before any text's refusal, wherever
  // they stand; see ImportConversion), or the text's refusal. Returns how many
  // messages changed.
  size_t ReplaceTexts(const std::vector<TextReplacement>& replacements, const std::string& source,
                      DisplayMode mode);
  // Import in one go, for a caller that wants only the file (msgtool import): loads
  // `path` under its lock as LoadFileLocked does, replaces texts as ReplaceTexts does
  // (the same checks, the same refusals, thrown), then writes the file as Write does
  // when any text changed, throwing its refusal. The replacements are taken from `next`
  // one at a time, all of them before an entry is refused or the file written, so that
  // a reader need not hold the import file whole. The editor is closed afterwards,
  // however it ends. The old texts are read as views into the loaded block, and the
  // new block is written from them and the new texts as pieces: no list of texts is
  // made, which is most of what ReplaceTexts costs a file of 65,535 messages. Returns
  // how many changed. With `checkSources`, entries whose source is not the message's
  // text now are refused as ImportConversion says; without, they are applied. Where
  // `warnings` is given, it receives ImportConversion's warnings on the texts.
  size_t ImportFile(const std::string& path, const NextReplacement& next, const std::string& source,
                    DisplayMode mode, bool checkSources = true,
                    std::vector<MsgError>* warnings = nullptr);
  // The same for replacements given as a list.
  size_t ImportFile(const std::string& path, const std::vector<TextReplacement>& replacements,
                    const std::string& source, DisplayMode mode, bool checkSources = true,
                    std::vector<MsgError>* warnings = nullptr);

  const MsgDocument& document() const { return doc_; }
  // True while edits kept by Save have not been written to the file.
  bool HasUnwrittenEdits() const { return unwritten_; }
  // True while message `index` holds an edit kept by Save or ReplaceTexts that has not
  // been written to the file; false for an index outside the list.
  bool IsUnwritten(int index) const;

 private:
  // LoadFileLocked, listing the texts or not as `list` asks.
  void LoadLocked(const std::string& path, MsgDocument::ListTexts list);
  std::optional<MsgError> RefuseWithoutFile() const;
  // The refusal of a rewrite that found the file no longer open for update, with the
  // system's reason where it gives one.
  MsgError CannotWriteNow() const;
  // The backup before a rewrite, held in `backup` until the rewrite is over.
  std::optional<MsgError> BackUp(const std::string& suffix,
                                 std::optional<FileBackup>& backup) const;
  // The refusal of a lock just taken on `path`, or nothing where a rewrite may go on
  // under it; a file system that takes no lock is told to lockWait_.unlockable.
  std::optional<MsgError> Usable(const FileLock& lock, const std::string& path) const;
  // The lock for a rewrite of FileName (the one held since the load, or `own` taken
  // now) and the refusal when the file cannot be rewritten or has changed; otherwise
  // `recheck` is the last look at the file before the rename, which throws FileChanged.
  std::optional<MsgError> LockUnchanged(std::unique_ptr<FileLock>& own, bool overwriteChanged,
                                        BeforeReplace& recheck);
  // Whether `path` names the file loaded now.
  bool IsLoadedFile(const std::string& path) const;
  // Write's steps once its content is ready: the lock and the change check, the backup
  // unless `backUp` is false, then `write`, which rewrites the file with the last look
  // it is given and says whether it could be opened.
  CommandResult Rewrite(bool overwriteChanged,
                        const std::function<bool(const BeforeReplace&)>& write, bool backUp = true);

  void MarkUnwritten(size_t index);
  // Clears message `index`'s mark, and HasUnwrittenEdits() with the last one.
  void Unmark(size_t index);

  MsgDocument doc_;
  TLs11Decoder Decoder;
  ConversionCache cache_;  // for every message shown, saved and imported
  bool unwritten_ = false;
  std::vector<bool> unwrittenMessages_;  // by message number; empty when none is
  std::unique_ptr<FileLock> held_;       // from LoadFileLocked until the next rewrite
  LockWait lockWait_;                    // for every lock taken
  std::function<void()> beforeReplace_;  // a test's, before the last look
  // By message number, the texts that each Save replaced since the load or the last
  // Write, oldest (the file's) first; a message that no Save changed has none.
  std::unordered_map<size_t, std::vector<std::string>> saved_;
  // True once a rewrite since the last load or Extract has made FileName + ".bak".
  bool backedUp_ = false;
};

}  // namespace msg
