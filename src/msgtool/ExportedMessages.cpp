#include "msgtool/ExportedMessages.h"

#include <array>
#include <cstring>

#include "msgcore/edit/ShownMessage.h"
#include "msgcore/text/MemoLineBreaks.h"
#include "msgtool/ToolReading.h"

namespace msgtool {

ExportedMessage Exported(const msg::MsgBlockView& block, size_t id, msg::DisplayMode mode,
                         msg::ConversionCache& cache) {
  // Every format takes its text from here, so that the display mode chosen on the
  // command line applies to all of them alike.
  const msg::ShownMessage shown = msg::ShownMessage::FromGame(block.MsgList[id], mode, cache);
  // Each line break shows as one LF, whatever its bytes: an import gives every line
  // break back to the memo, where an unchanged one keeps the bytes it had.
  return {id, msg::ToLineFeeds(shown.MemoText()), shown.GameText(),
          shown.FillerCount() + shown.UnreadableCount() > 0};
}

std::vector<ExportedMessage> ExportedMessages(const msg::MsgBlockView& block,
                                              msg::DisplayMode mode) {
  std::vector<ExportedMessage> messages;
  messages.reserve(block.MsgList.size());
  msg::ConversionCache cache = ToolCache();
  for (size_t id = 0; id < block.MsgList.size(); ++id) {
    messages.push_back(Exported(block, id, mode, cache));
  }
  return messages;
}

const std::vector<ExportedMessage>& ExportedBatches::Next() {
  batch_.clear();
  for (size_t bytes = 0; next_ < block_.MsgList.size() && bytes < kBatchBytes; ++next_) {
    bytes += block_.MsgList[next_].size() + 1;
    batch_.push_back(Exported(block_, next_, mode_, cache_));
  }
  return batch_;
}

void AppendHex(std::string& out, std::string_view bytes) {
  // The two digits of every byte value, side by side.
  static constexpr auto kPairs = [] {
    constexpr char kDigits[] = "0123456789abcdef";
    std::array<char, 512> pairs{};
    for (size_t c = 0; c < 256; ++c) {
      pairs[2 * c] = kDigits[c >> 4];
      pairs[2 * c + 1] = kDigits[c & 0x0F];
    }
    return pairs;
  }();
  const size_t at = out.size();
  out.resize(at + 2 * bytes.size());
  char* p = out.data() + at;
  for (char ch : bytes) {
    std::memcpy(p, &kPairs[2 * static_cast<unsigned char>(ch)], 2);
    p += 2;
  }
}

std::string Hex(std::string_view bytes) {
  std::string hex;
  hex.reserve(bytes.size() * 2);
  AppendHex(hex, bytes);
  return hex;
}

}  // namespace msgtool
