#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "msgcore/edit/ConversionCache.h"
#include "msgcore/format/MsgBlock.h"
#include "msgcore/text/DisplayMode.h"
#include "msgtool/ToolReading.h"

// The messages of a file as every export format writes them.
namespace msgtool {

struct ExportedMessage {
  size_t id = 0;
  std::string text;  // as the editor shows it, UTF-8, lines separated by LF
  std::string game;  // the message's bytes in the game's code
  // Some characters show as "??" or U+FFFD: the text alone does not say what they are.
  bool lossy = false;
};

// Message `id` of `block` as every export shows it in `mode`.
ExportedMessage Exported(const msg::MsgBlockView& block, size_t id, msg::DisplayMode mode,
                         msg::ConversionCache& cache);

// Every message of `block`, shown in `mode`.
std::vector<ExportedMessage> ExportedMessages(const msg::MsgBlockView& block,
                                              msg::DisplayMode mode);

// The messages of `block` shown in `mode` a batch at a time, in order: an export holds
// one batch of its texts, never all of them, however large the block.
class ExportedBatches {
 public:
  ExportedBatches(const msg::MsgBlockView& block, msg::DisplayMode mode)
      : block_(block), mode_(mode), cache_(ToolCache()) {}

  // The next messages, about kBatchBytes of their game bytes; empty after the last.
  const std::vector<ExportedMessage>& Next();

  // Big enough that a batch's fixed costs (a PO writer's temporary file) vanish, small
  // enough to stay a small part of any peak.
  static constexpr size_t kBatchBytes = size_t{1} << 20;

 private:
  const msg::MsgBlockView& block_;
  msg::DisplayMode mode_;
  msg::ConversionCache cache_;
  size_t next_ = 0;
  std::vector<ExportedMessage> batch_;
};

// The game bytes as lowercase hex digits, as dump's "hex" field writes them; the
// second form appends them to `out`.
std::string Hex(std::string_view bytes);
void AppendHex(std::string& out, std::string_view bytes);

}  // namespace msgtool
