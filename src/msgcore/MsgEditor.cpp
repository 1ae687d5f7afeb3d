#include "msgcore/MsgEditor.h"

#include "msgcore/DataRegion.h"
#include "msgcore/FileRewrite.h"
#include "msgcore/MsgError.h"

namespace msg {
namespace {

const std::string kCannotWrite = "无法写入文件";

// The list entry at `index`; an index outside the list throws, as the list itself does.
std::string& Entry(std::vector<std::string>& list, int index) {
  if (index < 0 || static_cast<size_t>(index) >= list.size()) throw ListIndexError(index);
  return list[static_cast<size_t>(index)];
}

}  // namespace

void MsgEditor::Load() {
  std::string path;
  if (!view_.ChooseFileToOpen(path)) return;
  if (path.empty()) return;
  LoadFile(path);
}

void MsgEditor::LoadFile(const std::string& path) {
  doc_.LoadMsgFile(path);  // throws, having changed nothing, when the file is refused
  unwritten_ = false;
  shownIndex_ = -1;
}

// Extract and Write need a file that can be rewritten; the same words as the
// rewrite's own refusal, before any backup is made.
bool MsgEditor::RefuseWithoutFile() {
  if (CanOpenForUpdate(doc_.FileName)) return false;
  view_.ShowMessage(kCannotWrite + doc_.FileName);
  return true;
}

bool MsgEditor::BackUp(const std::string& suffix) {
  try {
    CopyFileReplacing(doc_.FileName, doc_.FileName + suffix);
    return true;
  } catch (const MsgError& e) {
    view_.ShowMessage("无法建立备份文件 " + doc_.FileName + suffix + "，文件没有改动：" + e.what());
    return false;
  }
}

bool MsgEditor::Extract() {
  if (RefuseWithoutFile()) return false;
  if (doc_.state() != MsgDocument::State::Compressed) {
    view_.ShowMessage("文件 " + doc_.FileName + " 载入的数据没有压缩，无需解压");
    return false;
  }

  std::vector<uint8_t> unpacked;
  try {
    unpacked = UnpackDataRegion(doc_.FileName, Decoder, doc_.Dict, doc_.Data, doc_.UnpackedSize);
  } catch (const MsgError& e) {
    view_.ShowMessage(std::string(e.what()) + "，文件没有改动");
    return false;
  }
  MsgBlock block;
  try {
    block = ParseMsgBlock(unpacked);
  } catch (const MsgError& e) {
    view_.ShowMessage("文件 " + doc_.FileName + " 解压后不是有效的消息块，文件没有改动：" +
                      e.what());
    return false;
  }

  if (!BackUp(".old")) return false;
  doc_.Unpacked = std::move(unpacked);
  if (!doc_.WriteBackUnpacked()) {
    view_.ShowMessage(kCannotWrite + doc_.FileName);
    return false;
  }
  view_.ShowMessage("成功解压" + doc_.FileName + "，原文件保存为" + doc_.FileName + ".old");
  doc_.AdoptUnpacked(std::move(block));
  unwritten_ = false;
  shownIndex_ = -1;
  return true;
}

void MsgEditor::Show() {
  const int index = view_.SelectedIndex();
  const std::string& game = Entry(doc_.MsgList, index);
  shown_ = ShownMessage::FromGame(game);
  shownIndex_ = index;
  view_.SetMemoText(shown_.MemoText());
  keptMemo_ = view_.MemoText();
}

bool MsgEditor::Save() {
  const int index = view_.SelectedIndex();
  std::string& entry = Entry(doc_.MsgList, index);
  const std::string memo = view_.MemoText();
  // The memo is compared with what Show put there only while it still stands for
  // the same message; otherwise every character counts as typed.
  const bool sameMessage = shownIndex_ == index && shown_.GameText() == entry;
  const ShownMessage& base = sameMessage ? shown_ : ShownMessage();
  std::string game;
  try {
    game = base.ToGame(memo);
  } catch (const MsgError& e) {
    view_.ShowMessage(e.what());
    return false;
  }
  if (game != entry) unwritten_ = true;
  entry = std::move(game);
  shown_ = ShownMessage::FromGame(entry);
  shownIndex_ = index;
  keptMemo_ = memo;
  return true;
}

bool MsgEditor::Write() {
  if (RefuseWithoutFile()) return false;
  if (!doc_.ListMatchesFile()) {
    view_.ShowMessage("文件 " + doc_.FileName +
                      " 是压缩的，消息列表不是它的内容：请先解压，再写入");
    return false;
  }
  if (!BackUp(".bak")) return false;
  if (!doc_.WriteMsgBlock()) {
    view_.ShowMessage(kCannotWrite + doc_.FileName);
    return false;
  }
  unwritten_ = false;
  return true;
}

void MsgEditor::Close() {
  doc_.Data = {};
  doc_.Unpacked = {};
  doc_.MsgOffsets = {};
  doc_.MsgList = {};
}

bool MsgEditor::MemoHasUnsavedEdit() const { return view_.MemoText() != keptMemo_; }

}  // namespace msg
