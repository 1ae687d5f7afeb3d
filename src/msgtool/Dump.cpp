#include <nlohmann/json.hpp>
#include <ostream>

#include "msgcore/MsgBlock.h"
#include "msgcore/MsgFile.h"
#include "msgcore/ShownMessage.h"
#include "msgtool/ToolCommands.h"

namespace msgtool {
namespace {

std::string Hex(const std::string& bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(bytes.size() * 2);
  for (char ch : bytes) {
    const auto c = static_cast<unsigned char>(ch);
    hex.push_back(kDigits[c >> 4]);
    hex.push_back(kDigits[c & 0x0F]);
  }
  return hex;
}

}  // namespace

int Dump(const std::string& path, std::ostream& out, std::ostream& err, msg::DisplayMode mode) {
  const msg::MsgBlock block = msg::ParseMsgBlock(msg::ReadMessageBlock(path), path);
  nlohmann::ordered_json messages = nlohmann::ordered_json::array();
  for (std::size_t id = 0; id < block.MsgList.size(); ++id) {
    // Character by character as the editor shows it, so that a dumped text imported
    // unchanged leaves the message as it was.
    const msg::ShownMessage shown = msg::ShownMessage::FromGame(block.MsgList[id], mode);
    if (shown.UnreadableCount() > 0) {
      err << "msgtool: 第 " << id << " 条消息有 " << shown.UnreadableCount()
          << " 个字符不是 GBK 字符，\"text\" 中显示为 U+FFFD\n";
    }
    messages.push_back({{"id", id}, {"hex", Hex(block.MsgList[id])}, {"text", shown.Text()}});
  }
  out << messages.dump(2) << '\n';
  return 0;
}

}  // namespace msgtool
