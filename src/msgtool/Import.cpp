#include <nlohmann/json.hpp>
#include <ostream>

#include "msgcore/InputFile.h"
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
// ignored), refusing anything malformed and ids given twice. Each item is checked as
// soon as the parser has it and then dropped, so that a fault is found where it
// stands, however long the rest of the file.
std::vector<msg::TextReplacement> ReadReplacements(const std::string& jsonPath) {
  const std::string content = msg::ReadInputFile(jsonPath);
  std::vector<msg::TextReplacement> all;
  std::vector<size_t> firstEntry(65536);  // the entry, from 1, that gave each id first
  bool inArray = false;
  auto take = [&](const nlohmann::json& item) {
    const size_t entry = all.size() + 1;
    ErrorDetails where = ErrorDetails().Path(jsonPath).Position(entry);
    if (!item.is_object() || !item.contains("id") || !item["id"].is_number_integer() ||
        !item.contains("text") || !item["text"].is_string()) {
      throw MsgError(ErrorKind::JsonItemMalformed, where);
    }
    const long long id = item["id"].get<long long>();
    if (id < 0 || id > 65535) throw MsgError(ErrorKind::JsonIdOutOfRange, where.Number(id));
    // Found here rather than after the whole file is read, with the core's words.
    size_t& first = firstEntry[static_cast<size_t>(id)];
    if (first != 0) {
      throw MsgError(ErrorKind::ImportEntryRefused, where.Number(id),
                     MsgError(ErrorKind::DuplicateId, ErrorDetails().Position(first)));
    }
    first = entry;
    all.push_back({static_cast<int>(id), item["text"].get<std::string>(), 0, entry});
  };
  using Event = nlohmann::json::parse_event_t;
  auto eachItem = [&](int depth, Event event, nlohmann::json& parsed) {
    if (depth == 0 && event == Event::array_start) inArray = true;
    if (!inArray || depth != 1) return true;
    if (event == Event::object_end || event == Event::array_end || event == Event::value) {
      take(parsed);
      return false;  // checked and kept: the array need not hold it as well
    }
    return true;
  };
  nlohmann::json json;
  try {
    json = nlohmann::json::parse(content, eachItem);
  } catch (const nlohmann::json::parse_error& e) {
    throw MsgError(ErrorKind::JsonInvalid, ErrorDetails().Path(jsonPath).Offset(e.byte));
  }
  if (!json.is_array()) throw MsgError(ErrorKind::JsonNotArray, ErrorDetails().Path(jsonPath));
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
  // Held from the read to the rewrite: another import of ours waits rather than
  // write over this one's change.
  editor.LoadFileLocked(path);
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
