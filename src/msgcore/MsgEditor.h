#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "msgcore/FileLock.h"
#include "msgcore/Ls11.h"
#include "msgcore/MsgDocument.h"
#include "msgcore/MsgError.h"
#include "msgcore/ShownMessage.h"

namespace msg {

// How a command that can be refused ended. A refused command changed nothing, in
// memory or on disk; its refusal is shown to the user as a message, not as an error.
struct CommandResult {
  std::optional<MsgError> refusal;  // why the command stopped
  std::string report;               // on success, what to tell the user (may be empty)

  bool Done() const { return !refusal.has_value(); }
};

// One text for the message numbered `id`, as an import gives it.
struct TextReplacement {
  int id = 0;
  std::string text;
};

// The editor's commands over the document, with explicit arguments and no window:
// the Qt window and msgtool both drive them. A command that can be refused returns a
// CommandResult; an index outside the message list throws ListIndexOutOfBounds, and
// a disk operation that fails after its checks throws MsgError, for the window's
// exception display. Either way the file and the editor's state stay as they were,
// except after WrittenUnconfirmed: the file and the editor then hold the new content.
//
// Extract and Write rewrite the file under its FileLock, and only while it is still
// what was loaded (the document's fingerprint): otherwise they refuse as FileChanged
// before any backup is made.
class MsgEditor {
 public:
  // Load: the file at `path` (throws as MsgDocument::LoadMsgFile).
  void LoadFile(const std::string& path);
  // Load, holding the file's lock until the next rewrite, load or Close: a
  // read-modify-rewrite in one go (msgtool import) that no other of our processes
  // can interleave. Waits while another holds the lock.
  void LoadFileLocked(const std::string& path);
  // Extract: unpacks a compressed data region and rewrites the file stored, after
  // copying it to FileName + ".old"; the report says so.
  CommandResult Extract();
  // Show: message `index` as the memo shows it.
  ShownMessage Show(int index) const;
  // Save: `memo`, a (possibly edited) copy of shown.MemoText(), back into message
  // `index` (in memory only). Characters still as `shown` showed them keep their game
  // bytes while `shown` still stands for the message; otherwise every character counts
  // as typed. A text that cannot be stored is refused (SaveRefused, NotUtf8,
  // DisplayTextTooLong).
  CommandResult Save(int index, std::string_view memo, const ShownMessage& shown);
  // Write: every message into the file, after copying it to FileName + ".bak". With
  // `overwriteChanged`, a file changed since the load is overwritten all the same.
  CommandResult Write(bool overwriteChanged = false);
  // Close: releases the document's buffers.
  void Close();

  // Replaces several messages' texts, each as if typed over the message as Show shows
  // it, so that untouched characters keep their bytes. Everything is checked before
  // anything changes: a list that is not the file's throws ImportCompressed, an id
  // outside the list NoSuchMessage, an id given twice ImportDuplicateId, a text that
  // cannot be stored ImportTextRefused with the refusal as its cause (TextTooLong for
  // a text no message can hold and ZeroCharacter for U+0000, both found before any
  // text is converted). Returns how many messages changed.
  size_t ReplaceTexts(const std::vector<TextReplacement>& replacements);

  const MsgDocument& document() const { return doc_; }
  // True while edits kept by Save have not been written to the file.
  bool HasUnwrittenEdits() const { return unwritten_; }

 private:
  std::optional<MsgError> RefuseWithoutFile() const;
  std::optional<MsgError> BackUp(const std::string& suffix) const;
  // The lock for a rewrite of FileName (the one held since the load, or `own` taken
  // now) and the refusal when the file cannot be rewritten or has changed.
  std::optional<MsgError> LockUnchanged(std::unique_ptr<FileLock>& own, bool overwriteChanged);

  MsgDocument doc_;
  TLs11Decoder Decoder;
  bool unwritten_ = false;
  std::unique_ptr<FileLock> held_;  // from LoadFileLocked until the next rewrite
};

}  // namespace msg
