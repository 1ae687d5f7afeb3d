/*
 * Runs the editor's commands on one document, turning expected failures into refusals that carry
 * their cause. Commands that touch the file go through the same steps: check that it can be
 * rewritten, check the content, make the backup, rewrite, and only then update the flag for
 * unwritten edits. Save and ReplaceTexts change the message list in memory alone and raise that
 * flag, which a load, an extraction or a write clears.
 */
#include "msgcore/MsgEditor.h"

#include "msgcore/DataRegion.h"
#include "msgcore/ErrorText.h"
#include "msgcore/FileRewrite.h"
#include "msgcore/MemoLineBreaks.h"

namespace msg {
namespace {

// The list entry at `index`; an index outside the list throws, as the list itself does.
template <typename List>
auto& Entry(List& list, int index) {
  // A negative index is caught before the cast to an unsigned type. The deduced return type lets
  // Show read a const list and Save change a mutable one through the same check.
  if (index < 0 || static_cast<size_t>(index) >= list.size()) {
    throw MsgError(ErrorKind::ListIndexOutOfBounds, ErrorDetails().Number(index));
  }
  return list[static_cast<size_t>(index)];
}

CommandResult Refused(MsgError why) { return {std::move(why), {}}; }

}  // namespace

void MsgEditor::LoadFile(const std::string& path) {
  doc_.LoadMsgFile(path);  // throws, having changed nothing, when the file is refused
  unwritten_ = false;
}

// Extract and Write need a file that can be rewritten; the same words as the
// rewrite's own refusal, before any backup is made.
std::optional<MsgError> MsgEditor::RefuseWithoutFile() const {
  if (CanOpenForUpdate(doc_.FileName)) return std::nullopt;
  return MsgError(ErrorKind::CannotWrite, ErrorDetails().Path(doc_.FileName));
}

// A failed copy comes back as a refusal with the original error as its cause, so that the caller
// can stop before it touches the file.
std::optional<MsgError> MsgEditor::BackUp(const std::string& suffix) const {
  try {
    CopyFileReplacing(doc_.FileName, doc_.FileName + suffix);
    return std::nullopt;
  } catch (const MsgError& e) {
    return MsgError(ErrorKind::BackupFailed, ErrorDetails().Path(doc_.FileName + suffix), e);
  }
}

CommandResult MsgEditor::Extract() {
  if (auto refusal = RefuseWithoutFile()) return Refused(std::move(*refusal));
  const std::string& path = doc_.FileName;
  if (doc_.state() != MsgDocument::State::Compressed) {
    return Refused(MsgError(ErrorKind::NotCompressed, ErrorDetails().Path(path)));
  }

  // Kept in a local until the bytes have proved to be a message block, so that a refusal up to
  // then leaves the document alone.
  std::vector<uint8_t> unpacked;
  try {
    unpacked = UnpackDataRegion(path, Decoder, doc_.Dict, doc_.Data, doc_.UnpackedSize);
  } catch (const MsgError& e) {
    return Refused(MsgError(ErrorKind::UnpackRefused, {}, e));
  }
  try {
    // Checked here, parsed into texts once written: the texts are not held beside the
    // file's copies while it is rewritten.
    ParseMsgBlockView(unpacked);
  } catch (const MsgError& e) {
    return Refused(MsgError(ErrorKind::ExtractedNotABlock, ErrorDetails().Path(path), e));
  }

  // The backup comes after the checks, so that a refused extraction doesn't replace an earlier
  // ".old" copy.
  if (auto refusal = BackUp(".old")) return Refused(std::move(*refusal));
  // Must precede the write, which takes its bytes from the document's Unpacked.
  doc_.Unpacked = std::move(unpacked);
  if (!doc_.WriteBackUnpacked()) {
    return Refused(MsgError(ErrorKind::CannotWrite, ErrorDetails().Path(path)));
  }
  CommandResult done{std::nullopt, ExtractDoneText(path)};
  // Adopted only after the file is rewritten, so that the document doesn't claim to be extracted
  // while the file is still compressed.
  doc_.AdoptUnpacked();
  unwritten_ = false;
  return done;
}

ShownMessage MsgEditor::Show(int index) const {
  return ShownMessage::FromGame(Entry(doc_.MsgList, index));
}

CommandResult MsgEditor::Save(int index, std::string_view memo, const ShownMessage& shown) {
  static const ShownMessage kNothingShown;
  std::string& entry = Entry(doc_.MsgList, index);
  // `shown` counts only while its game text still equals the entry. If an import has replaced the
  // message since it was shown, the empty base is used instead, and no old bytes are carried over
  // by mistake.
  const ShownMessage& base = shown.GameText() == entry ? shown : kNothingShown;
  std::string game;
  try {
    game = base.ToGame(memo);
  } catch (const MsgError& e) {
    return Refused(e);
  }
  // Compared before the move below overwrites the entry. Saving an unchanged text doesn't raise
  // the flag, but neither does it clear one left by an earlier edit.
  if (game != entry) unwritten_ = true;
  entry = std::move(game);
  return {};
}

CommandResult MsgEditor::Write() {
  if (auto refusal = RefuseWithoutFile()) return Refused(std::move(*refusal));
  // A list that doesn't belong to this file must not be written over its data, nor is a backup
  // made for it.
  if (!doc_.ListMatchesFile()) {
    return Refused(MsgError(ErrorKind::ListNotTheFiles, ErrorDetails().Path(doc_.FileName)));
  }
  if (auto refusal = BackUp(".bak")) return Refused(std::move(*refusal));
  if (!doc_.WriteMsgBlock()) {
    return Refused(MsgError(ErrorKind::CannotWrite, ErrorDetails().Path(doc_.FileName)));
  }
  unwritten_ = false;
  return {};
}

void MsgEditor::Close() {
  doc_.Data = {};
  doc_.Unpacked = {};
  doc_.MsgOffsets = {};
  doc_.MsgList = {};
}

// Works in three passes: check the ids, convert the texts, then store them. With five messages,
// ids 0 and 7 throw in the first pass and message 0 keeps its text.
size_t MsgEditor::ReplaceTexts(const std::vector<TextReplacement>& replacements) {
  if (!doc_.ListMatchesFile()) {
    throw MsgError(ErrorKind::ImportCompressed, ErrorDetails().Path(doc_.FileName));
  }
  const size_t count = doc_.MsgList.size();
  for (const TextReplacement& r : replacements) {
    if (r.id < 0 || static_cast<size_t>(r.id) >= count) {
      throw MsgError(ErrorKind::NoSuchMessage,
                     ErrorDetails().Path(doc_.FileName).Number(r.id).Have(count));
    }
  }
  std::vector<std::string> games;
  games.reserve(replacements.size());
  ShownMessage shown;  // one set of buffers for every message shown
  for (const TextReplacement& r : replacements) {
    try {
      shown.Show(doc_.MsgList[static_cast<size_t>(r.id)]);
      // ToGame takes memo text, so an import's "a\nb" must first become "a\r\nb" to line up with
      // what was shown.
      games.push_back(shown.ToGame(ToMemoLineBreaks(r.text)));
    } catch (const MsgError& e) {
      throw MsgError(ErrorKind::ImportTextRefused, ErrorDetails().Number(r.id), e);
    }
  }
  size_t changed = 0;
  for (size_t k = 0; k < replacements.size(); ++k) {
    std::string& entry = doc_.MsgList[static_cast<size_t>(replacements[k].id)];
    // A text that converts to the bytes already there is not counted, so an import without changes
    // returns 0 and leaves the flag as it was.
    if (games[k] == entry) continue;
    entry = std::move(games[k]);
    ++changed;
  }
  if (changed != 0) unwritten_ = true;
  return changed;
}

}  // namespace msg
