#include <fstream>
#include <nlohmann/json.hpp>
#include <ostream>
#include <set>
#include <sstream>

#include "msgcore/MsgEditor.h"
#include "msgcore/MsgError.h"
#include "msgtool/ToolCommands.h"

namespace msgtool {
namespace {

using msg::ErrorDetails;
using msg::ErrorKind;
using msg::MsgError;

// Reads `[{"id": N, "text": "..."}, ...]`, as dump prints it (other fields are
// ignored), refusing anything malformed and ids given twice.
std::vector<msg::TextReplacement> ReadReplacements(const std::string& jsonPath) {
  std::ifstream in(jsonPath, std::ios::binary);
  if (!in) throw MsgError(ErrorKind::JsonUnreadable, ErrorDetails().Path(jsonPath));
  // Read in one go and parsed from memory: the parser's stream input goes a byte at a time.
  std::ostringstream whole;
  whole << in.rdbuf();
  const std::string text = std::move(whole).str();
  nlohmann::json json;
  try {
    json = nlohmann::json::parse(text);
  } catch (const nlohmann::json::exception& e) {
    throw MsgError(ErrorKind::JsonInvalid, ErrorDetails().Path(jsonPath).Text(e.what()));
  }
  if (!json.is_array()) throw MsgError(ErrorKind::JsonNotArray, ErrorDetails().Path(jsonPath));
  std::vector<msg::TextReplacement> all;
  std::set<long long> seen;
  for (size_t k = 0; k < json.size(); ++k) {
    const auto& item = json[k];
    ErrorDetails where = ErrorDetails().Path(jsonPath).Position(k + 1);
    if (!item.is_object() || !item.contains("id") || !item["id"].is_number_integer() ||
        !item.contains("text") || !item["text"].is_string()) {
      throw MsgError(ErrorKind::JsonItemMalformed, where);
    }
    const long long id = item["id"].get<long long>();
    if (!seen.insert(id).second) throw MsgError(ErrorKind::JsonDuplicateId, where.Number(id));
    if (id < 0 || id > 65535) throw MsgError(ErrorKind::JsonIdOutOfRange, where.Number(id));
    all.push_back({static_cast<int>(id), item["text"].get<std::string>()});
  }
  return all;
}

}  // namespace

int Import(const std::string& path, const std::string& jsonPath, std::ostream& out) {
  const std::vector<msg::TextReplacement> replacements = ReadReplacements(jsonPath);
  msg::MsgEditor editor;
  editor.LoadFile(path);
  // Every text is checked in memory first; the file is written once, only when every
  // text was accepted.
  const size_t changed = editor.ReplaceTexts(replacements);
  msg::CommandResult written = editor.Write();
  if (!written.Done()) throw std::move(*written.refusal);
  out << "已导入 " << replacements.size() << " 条消息（改动 " << changed << " 条）到" << path
      << "，原文件保存为" << path << ".bak\n";
  return 0;
}

}  // namespace msgtool
