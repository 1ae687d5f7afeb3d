#include <fstream>
#include <nlohmann/json.hpp>
#include <ostream>
#include <sstream>

#include "msgcore/MsgEditor.h"
#include "msgcore/MsgError.h"
#include "msgtool/CsvFile.h"
#include "msgtool/ExchangeFormat.h"
#include "msgtool/PoFile.h"
#include "msgtool/ToolCommands.h"

namespace msgtool {
namespace {

using msg::ErrorDetails;
using msg::ErrorKind;
using msg::MsgError;

// Reads `[{"id": N, "text": "..."}, ...]`, as dump prints it (other fields are
// ignored), refusing anything malformed.
std::vector<msg::TextReplacement> ReadReplacements(const std::string& jsonPath) {
  std::ifstream in(jsonPath, std::ios::binary);
  if (!in) throw MsgError(ErrorKind::JsonUnreadable, ErrorDetails().Path(jsonPath));
  nlohmann::json json;
  try {
    json = nlohmann::json::parse(in);
  } catch (const nlohmann::json::exception& e) {
    throw MsgError(ErrorKind::JsonInvalid, ErrorDetails().Path(jsonPath).Text(e.what()));
  }
  if (!json.is_array()) throw MsgError(ErrorKind::JsonNotArray, ErrorDetails().Path(jsonPath));
  std::vector<msg::TextReplacement> all;
  for (size_t k = 0; k < json.size(); ++k) {
    const auto& item = json[k];
    ErrorDetails where = ErrorDetails().Path(jsonPath).Position(k + 1);
    if (!item.is_object() || !item.contains("id") || !item["id"].is_number_integer() ||
        !item.contains("text") || !item["text"].is_string()) {
      throw MsgError(ErrorKind::JsonItemMalformed, where);
    }
    const long long id = item["id"].get<long long>();
    if (id < 0 || id > 65535) throw MsgError(ErrorKind::JsonIdOutOfRange, where.Number(id));
    all.push_back({static_cast<int>(id), item["text"].get<std::string>(), 0, k + 1});
  }
  return all;
}

}  // namespace

int Import(const std::string& path, const std::string& inPath, const std::string& format,
           std::ostream& out, msg::DisplayMode mode) {
  std::vector<msg::TextReplacement> replacements;
  switch (ChooseFormat(format, inPath)) {
    case ExchangeFormat::Json:
      replacements = ReadReplacements(inPath);
      break;
    case ExchangeFormat::Po:
      replacements = ReadPo(inPath);
      break;
    case ExchangeFormat::Csv:
      replacements = ReadCsv(inPath);
      break;
  }
  msg::MsgEditor editor;
  editor.LoadFile(path);
  // Every text is checked in memory first; the file is written once, only when every
  // text was accepted.
  const size_t changed = editor.ReplaceTexts(replacements, inPath, mode);
  // Texts given back unchanged leave the file as it was, byte for byte: a write would
  // add the end marker that a file fresh from extract lacks. No backup either.
  if (changed == 0) {
    out << "已导入 " << replacements.size() << " 条消息（改动 0 条），" << path << " 没有改动\n";
    return 0;
  }
  msg::CommandResult written = editor.Write();
  if (!written.Done()) throw std::move(*written.refusal);
  out << "已导入 " << replacements.size() << " 条消息（改动 " << changed << " 条）到" << path
      << "，原文件保存为" << path << ".bak\n";
  return 0;
}

}  // namespace msgtool
