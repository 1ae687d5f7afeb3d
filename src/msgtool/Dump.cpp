#include <nlohmann/json.hpp>
#include <ostream>

#include "msgcore/DisplayText.h"
#include "msgcore/Jislib.h"
#include "msgcore/MsgBlock.h"
#include "msgcore/MsgError.h"
#include "msgcore/MsgFile.h"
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

int Dump(const std::string& path, std::ostream& out, std::ostream& err) {
  const msg::MsgFileContent file = msg::ReadMsgFile(path);
  if (!file.IsStored()) {
    err << "state: compressed\n";
    return 1;
  }
  msg::MsgBlock block;
  try {
    block = msg::ParseMsgBlock(file.Data);
  } catch (const msg::MsgError& e) {
    throw msg::MsgError("文件 " + path + " 的消息块无效：" + e.what());
  }
  msg::TJisTable table;
  nlohmann::ordered_json messages = nlohmann::ordered_json::array();
  for (std::size_t id = 0; id < block.MsgList.size(); ++id) {
    std::size_t replaced = 0;
    const std::string text =
        msg::GbkToUtf8(msg::GameToDisplay(std::string_view(block.MsgList[id])), &replaced);
    if (replaced > 0) {
      err << "msgtool: 第 " << id << " 条消息有 " << replaced
          << " 处字节不是 GBK 字符，\"text\" 中显示为 U+FFFD\n";
    }
    messages.push_back({{"id", id}, {"hex", Hex(block.MsgList[id])}, {"text", text}});
  }
  out << messages.dump(2) << '\n';
  return 0;
}

}  // namespace msgtool
