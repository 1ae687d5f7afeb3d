#pragma once

#include <string>

#include "msgcore/Ls11.h"
#include "msgcore/MsgDocument.h"
#include "msgcore/MsgView.h"
#include "msgcore/ShownMessage.h"

namespace msg {

// The editor's six commands over the document, reaching the window only through
// MsgView. Each command either completes or stops with one message to the user,
// leaving the file and the editor's state as they were. Refusals are shown with
// MsgView::ShowMessage; an index outside the message list throws ListIndexError, and
// a failing disk operation throws MsgError, for the window's exception display.
//
// Extract, Save and Write return true when they did their work and false when they
// stopped with a message; the window ignores this, msgtool turns it into its exit code.
class MsgEditor {
 public:
  explicit MsgEditor(MsgView& view) : view_(view), doc_(view) {}

  // Load: the open dialog, then the file. A cancelled dialog changes nothing.
  void Load();
  // Load without the dialog, for a file named on the command line or dropped.
  void LoadFile(const std::string& path);
  // Extract: unpacks a compressed data region and rewrites the file stored, after
  // copying it to FileName + ".old".
  bool Extract();
  // Show: the selected message's display text into the memo.
  void Show();
  // Save: the memo's text back into the selected message (in memory only).
  bool Save();
  // Write: every message into the file, after copying it to FileName + ".bak".
  bool Write();
  // Close: releases the document's buffers.
  void Close();

  const MsgDocument& document() const { return doc_; }
  // True while the memo holds text that differs from what Show put there or Save kept.
  bool MemoHasUnsavedEdit() const;
  // True while edits kept by Save have not been written to the file.
  bool HasUnwrittenEdits() const { return unwritten_; }

 private:
  bool RefuseWithoutFile();
  bool BackUp(const std::string& suffix);

  MsgView& view_;
  MsgDocument doc_;
  TLs11Decoder Decoder;
  ShownMessage shown_;    // what Show put into the memo
  int shownIndex_ = -1;   // the message it came from, -1 when none
  std::string keptMemo_;  // the memo text as Show or Save left it
  bool unwritten_ = false;
};

}  // namespace msg
