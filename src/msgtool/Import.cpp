#include <ostream>

#include "msgcore/MsgEditor.h"
#include "msgcore/MsgError.h"
#include "msgtool/CsvFile.h"
#include "msgtool/ExchangeFormat.h"
#include "msgtool/JsonReplacements.h"
#include "msgtool/PoFile.h"
#include "msgtool/ToolCommands.h"

namespace msgtool {

int Import(const std::string& path, const std::string& inPath, const std::string& format,
           std::ostream& out, msg::DisplayMode mode) {
  ReplacementList replacements;
  switch (ChooseFormat(format, inPath)) {
    case ExchangeFormat::Json:
      replacements = ReadJsonReplacements(inPath);
      break;
    case ExchangeFormat::Po:
      replacements = ReadPo(inPath);
      break;
    case ExchangeFormat::Csv:
      replacements = ReadCsv(inPath);
      break;
  }
  const size_t given = replacements.items.size();
  msg::MsgEditor editor;
  // The file is locked from the read to the rewrite, so that another import of ours
  // waits rather than write over this one's change. Every text is checked in memory
  // first; the file is written once, only when every text was accepted.
  const size_t changed = editor.ImportFile(path, replacements.items, inPath, mode);
  // Texts given back unchanged leave the file as it was, byte for byte: a write would
  // add the end marker that a file fresh from extract lacks. No backup either.
  if (changed == 0) {
    out << "已导入 " << given << " 条消息（改动 0 条），" << path << " 没有改动\n";
    return 0;
  }
  out << "已导入 " << given << " 条消息（改动 " << changed << " 条）到" << path << "，原文件保存为"
      << path << ".bak\n";
  return 0;
}

}  // namespace msgtool
