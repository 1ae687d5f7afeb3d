#include <ostream>
#include <string>
#include <utility>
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
#include "msgtool/ToolReading.h"
#include "msgtool/Verdicts.h"

namespace msgtool {
namespace {

// Whether refusal `r` comes before warning `w` in the order of the entries; the list
// of sources that differ comes after them all.
bool Before(const msg::MsgError& r, const msg::MsgError& w) {
  if (r.kind() == msg::ErrorKind::SourceMismatch) return false;
  const auto at = [](const msg::MsgError& e) {
    return std::pair{e.details().line, e.details().position};
  };
  return at(r) < at(w);
}

}  // namespace

ReplacementList ReadReplacements(const std::string& format, const std::string& inPath) {
  switch (ChooseFormat(format, inPath)) {
    case ExchangeFormat::Po:
      return ReadPo(inPath);
    case ExchangeFormat::Csv:
      return ReadCsv(inPath);
    case ExchangeFormat::Json:
      break;
  }
  return ReadJsonReplacements(inPath);
}

Verdicts AllVerdicts(const msg::MsgBlockView& block, const std::string& path,
                     const ReplacementList& replacements, const std::string& inPath,
                     msg::DisplayMode mode, bool checkSources) {
  msg::ConversionCache cache = ToolCache();
  msg::ImportConversion conversion(block.MsgList.size(), inPath, path, mode, cache, checkSources);
  const auto current = [&](size_t id) { return block.MsgList[id]; };
  Verdicts all;
  for (const msg::TextReplacement& r : replacements.items) {
    for (msg::MsgError& verdict : conversion.Verdicts(r, current)) {
      (verdict.kind() == msg::ErrorKind::ImportEntryRefused ? all.refusals : all.warnings)
          .push_back(std::move(verdict));
    }
  }
  if (auto sources = conversion.SourceRefusal()) all.refusals.push_back(std::move(*sources));
  return all;
}

int Check(const std::string& path, const std::string& inPath, const std::string& format,
          std::ostream& out, msg::DisplayMode mode) {
  const ReplacementList replacements = ReadReplacements(format, inPath);
  if (replacements.origin) RequireSameMode(replacements.origin->display, inPath, mode);
  // Read only: a compressed file is unpacked in memory, as dump does.
  const msg::ByteBuffer data = msg::ReadMessageBlock(path);
  const msg::MsgBlockView block = msg::ParseMsgBlockView(data, path);
  if (replacements.origin) {
    const ExportOrigin current = OriginOf(path, data, mode);
    if (!replacements.origin->blockHash.empty() &&
        replacements.origin->blockHash != current.blockHash) {
      out << msg::MsgError(msg::ErrorKind::FromOtherBlock,
                           msg::ErrorDetails().Path(inPath).Text(replacements.origin->file))
                 .what()
          << '\n';
    }
  }
  const Verdicts all = AllVerdicts(block, path, replacements, inPath, mode, true);
  // In the order of the entries, the sources that differ last, in one list.
  size_t refused = 0;
  for (const msg::MsgError& e : all.refusals) {
    refused += e.kind() == msg::ErrorKind::SourceMismatch ? e.details().entries.size() : 1;
  }
  size_t k = 0;
  for (const msg::MsgError& w : all.warnings) {
    for (; k < all.refusals.size() && Before(all.refusals[k], w); ++k) {
      out << all.refusals[k].what() << '\n';
    }
    out << w.what() << '\n';
  }
  for (; k < all.refusals.size(); ++k) out << all.refusals[k].what() << '\n';
  const size_t warned = all.warnings.size();
  out << "检查了 " << replacements.items.size() << " 条：" << refused << " 条不能导入，" << warned
      << " 条警告；" << path << " 没有改动\n";
  return refused == 0 ? 0 : 1;
}

}  // namespace msgtool
