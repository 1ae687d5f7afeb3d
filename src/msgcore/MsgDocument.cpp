/*
 * Holds one loaded file and keeps its fields, message list, state and view in step. A stored file
 * is parsed as it is loaded; a compressed one waits until its unpacked bytes are adopted as the
 * data. Writing goes the other way, from the message list through a freshly built block into the
 * file.
 */
#include "msgcore/MsgDocument.h"

#include <algorithm>
#include <utility>

#include "msgcore/FileRewrite.h"
#include "msgcore/MsgError.h"

namespace msg {
void MsgDocument::LoadMsgFile(const std::string& path) {
  if (path.empty()) throw MsgError("没有选择文件");
  MsgFileContent content = ReadMsgFile(path);
  const bool stored = content.IsStored();
  // Parsed into a local, so that a refused block leaves the previous document and the view as they
  // were.
  MsgBlock block;
  if (stored) block = msg::ParseMsgBlock(content.Data, path);

  // Everything is checked; from here on nothing throws.
  FileName = path;
  Dict = content.Dict;
  PackedSize = content.PackedSize;
  UnpackedSize = content.UnpackedSize;
  Data = std::move(content.Data);
  if (stored) {
    view_.SetButtonEnabled(MsgView::Button::Extract, false);
    ShowBlock(std::move(block));
    state_ = State::Stored;
  } else {
    view_.SetButtonEnabled(MsgView::Button::Extract, true);
    state_ = State::Compressed;
  }
  view_.SetButtonEnabled(MsgView::Button::Save, true);
  view_.SetButtonEnabled(MsgView::Button::Write, true);
}

void MsgDocument::ParseMsgBlock() {
  // A span's first() needs a length within the data, hence the smaller of the two.
  const size_t size = std::min<size_t>(PackedSize, Data.size());
  ShowBlock(msg::ParseMsgBlock(std::span<const uint8_t>(Data).first(size), FileName));
}

void MsgDocument::ShowBlock(MsgBlock&& block) {
  MsgCount = block.MsgCount;
  MsgOffsets = std::move(block.MsgOffsets);
  MsgList = std::move(block.MsgList);
  view_.SetMessageNumbers(MsgCount);
}

bool MsgDocument::WriteMsgBlock() {
  const uint32_t size = BlockSize(MsgList);
  const std::vector<uint8_t> block = BuildMsgBlock(MsgList);
  const bool written = RewriteFile(FileName, [&](std::vector<uint8_t>& file) {
    // Equal size fields mark the region stored; neither counts the end marker.
    WriteSizeFields(file, size, size);
    const size_t end = kHeaderSize + block.size();
    // A shorter file grows to fit, and a longer one keeps its bytes past the block.
    if (file.size() < end) file.resize(end);
    std::copy(block.begin(), block.end(), file.begin() + kHeaderSize);
  });
  if (written) {
    // The sizes in memory follow the file only once it has been rewritten.
    PackedSize = size;
    UnpackedSize = size;
  }
  return written;
}

bool MsgDocument::WriteBackUnpacked() const { return msg::WriteBackUnpacked(FileName, Unpacked); }

void MsgDocument::AdoptUnpacked(MsgBlock parsed) {
  Data = Unpacked;
  // Mirrors what WriteBackUnpacked does to the size fields on disk.
  PackedSize = UnpackedSize;
  ShowBlock(std::move(parsed));
  state_ = State::Extracted;
}

}  // namespace msg
