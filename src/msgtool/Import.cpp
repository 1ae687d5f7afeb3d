#include <fstream>
#include <nlohmann/json.hpp>
#include <ostream>
#include <set>
#include <sstream>

#include "msgcore/MsgEditor.h"
#include "msgcore/MsgError.h"
#include "msgtool/ToolCommands.h"
#include "msgtool/ToolView.h"

namespace msgtool {
namespace {

struct Replacement {
  int id;
  std::string text;
};

// Reads `[{"id": N, "text": "..."}, ...]`, as dump prints it (other fields are
// ignored), refusing anything malformed and ids given twice.
std::vector<Replacement> ReadReplacements(const std::string& jsonPath) {
  std::ifstream in(jsonPath, std::ios::binary);
  if (!in) throw msg::MsgError("无法读取文件 " + jsonPath);
  nlohmann::json json;
  try {
    json = nlohmann::json::parse(in);
  } catch (const nlohmann::json::exception& e) {
    throw msg::MsgError("文件 " + jsonPath + " 不是有效的 JSON：" + e.what());
  }
  if (!json.is_array()) throw msg::MsgError("文件 " + jsonPath + " 应当是一个 JSON 数组");
  std::vector<Replacement> all;
  std::set<long long> seen;
  for (size_t k = 0; k < json.size(); ++k) {
    const auto& item = json[k];
    const std::string where = "文件 " + jsonPath + " 的第 " + std::to_string(k + 1) + " 项";
    if (!item.is_object() || !item.contains("id") || !item["id"].is_number_integer() ||
        !item.contains("text") || !item["text"].is_string()) {
      throw msg::MsgError(where + "应当有整数 \"id\" 和字符串 \"text\"");
    }
    const long long id = item["id"].get<long long>();
    if (!seen.insert(id).second)
      throw msg::MsgError(where + "：id " + std::to_string(id) + " 重复");
    if (id < 0 || id > 65535)
      throw msg::MsgError(where + "：没有 id 为 " + std::to_string(id) + " 的消息");
    all.push_back({static_cast<int>(id), item["text"].get<std::string>()});
  }
  return all;
}

}  // namespace

int Import(const std::string& path, const std::string& jsonPath, std::ostream& out) {
  const std::vector<Replacement> replacements = ReadReplacements(jsonPath);
  ToolView view;
  msg::MsgEditor editor(view);
  editor.LoadFile(path);
  if (!editor.document().ListMatchesFile()) {
    throw msg::MsgError("文件 " + path + " 是压缩的：请先用 msgtool extract 解压，再导入");
  }
  const size_t count = editor.document().MsgList.size();
  for (const Replacement& r : replacements) {
    if (static_cast<size_t>(r.id) >= count) {
      throw msg::MsgError("文件 " + path + " 没有 id 为 " + std::to_string(r.id) + " 的消息（共 " +
                          std::to_string(count) + " 条）");
    }
  }
  // Every replacement goes through Show and Save as in the window, all in memory;
  // the file is written once, only when every text was accepted.
  size_t changed = 0;
  for (const Replacement& r : replacements) {
    view.selected = r.id;
    editor.Show();
    const std::string before = editor.document().MsgList[static_cast<size_t>(r.id)];
    view.SetMemoText(r.text);
    if (!editor.Save()) {
      throw msg::MsgError("消息 " + std::to_string(r.id) + "：" + view.messages.back() +
                          "，文件没有改动");
    }
    if (editor.document().MsgList[static_cast<size_t>(r.id)] != before) ++changed;
  }
  if (!editor.Write()) throw msg::MsgError(view.messages.back());
  out << "已导入 " << replacements.size() << " 条消息（改动 " << changed << " 条）到" << path
      << "，原文件保存为" << path << ".bak\n";
  return 0;
}

}  // namespace msgtool
