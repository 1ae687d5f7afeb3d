#include <ostream>
#include <string>
#include <vector>

#include "msgcore/edit/ImportConversion.h"
#include "msgcore/error/MsgError.h"
#include "msgcore/format/MsgBlock.h"
#include "msgcore/format/MsgFile.h"
#include "msgtool/CsvFile.h"
#include "msgtool/ExchangeFormat.h"
#include "msgtool/ExportOrigin.h"
#include "msgtool/JsonFile.h"
#include "msgtool/PoFile.h"
#include "msgtool/ToolCommands.h"

namespace msgtool {

int Check(const std::string& path, const std::string& inPath, const std::string& format,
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
  // Read only: a compressed file is unpacked in memory, as dump does.
  const msg::ByteBuffer data = msg::ReadMessageBlock(path);
  const msg::MsgBlockView block = msg::ParseMsgBlockView(data, path);
  if (replacements.origin) {
    const ExportOrigin current = OriginOf(path, mode);
    if (!replacements.origin->blockHash.empty() &&
        replacements.origin->blockHash != current.blockHash) {
      out << msg::MsgError(msg::ErrorKind::FromOtherBlock,
                           msg::ErrorDetails().Path(inPath).Text(replacements.origin->file))
                 .what()
          << '\n';
    }
  }
  msg::ConversionCache cache;
  msg::ImportConversion conversion(block.MsgList.size(), inPath, path, mode, cache);
  const auto current = [&](size_t id) { return block.MsgList[id]; };
  size_t refused = 0, warned = 0;
  for (const msg::TextReplacement& r : replacements.items) {
    for (const msg::MsgError& verdict : conversion.Verdicts(r, current)) {
      (verdict.kind() == msg::ErrorKind::ImportEntryRefused ? refused : warned) += 1;
      out << verdict.what() << '\n';
    }
  }
  if (const auto sources = conversion.SourceRefusal()) {
    refused += sources->details().entries.size();
    out << sources->what() << '\n';
  }
  out << "检查了 " << replacements.items.size() << " 条：" << refused << " 条不能导入，" << warned
      << " 条警告；" << path << " 没有改动\n";
  return refused == 0 ? 0 : 1;
}

}  // namespace msgtool
