#include <cstddef>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <system_error>
#include <utility>

#include "msgcore/edit/MsgEditor.h"
#include "msgcore/error/MsgError.h"
#include "msgtool/CsvFile.h"
#include "msgtool/ExchangeFormat.h"
#include "msgtool/JsonFile.h"
#include "msgtool/PathName.h"
#include "msgtool/PoFile.h"
#include "msgtool/ToolCommands.h"

namespace msgtool {
namespace {

struct Imported {
  size_t given = 0;
  size_t changed = 0;
  SkippedEntries skipped;
};

// What the summary says of entries that gave nothing to import; nothing when none did.
std::string SkippedText(const SkippedEntries& s) {
  const size_t total = s.fuzzy + s.plural + s.obsolete + s.empty;
  if (total == 0) return {};
  std::string text = "，跳过 " + std::to_string(total) + " 条：";
  bool first = true;
  for (const auto& [count, why] : {std::pair{s.fuzzy, "模糊"}, std::pair{s.plural, "复数"},
                                   std::pair{s.obsolete, "过时"}, std::pair{s.empty, "空"}}) {
    if (count == 0) continue;
    text += (first ? "" : "、") + std::string(why) + " " + std::to_string(count) + " 条";
    first = false;
  }
  return text;
}

// The import of a JSON file read a piece at a time, each text converted as it comes:
// the file is read once and never held whole.
Imported ImportStreamed(msg::MsgEditor& editor, const std::string& path, const std::string& inPath,
                        msg::DisplayMode mode, bool checkSources) {
  const std::unique_ptr<JsonReplacementStream> stream = StreamJsonReplacements(inPath);
  Imported done;
  const auto next = [&](msg::TextReplacement& r) {
    if (!stream->Next(r)) return false;
    ++done.given;
    return true;
  };
  try {
    done.changed = editor.ImportFile(path, next, inPath, mode, checkSources);
  } catch (const msg::MsgError&) {
    // A fault of the import file comes first, as where it is read whole before the
    // message file is loaded: the rest is read, and its fault thrown, if it has one.
    stream->ReadToEnd();
    throw;
  }
  return done;
}

Imported ImportWhole(msg::MsgEditor& editor, const std::string& path, const std::string& inPath,
                     ExchangeFormat format, msg::DisplayMode mode, bool checkSources) {
  ReplacementList replacements;
  switch (format) {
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
  // The file is locked from the read to the rewrite, so that another import of ours
  // waits rather than write over this one's change. Every text is checked in memory
  // first; the file is written once, only when every text was accepted.
  return {replacements.items.size(),
          editor.ImportFile(path, replacements.items, inPath, mode, checkSources),
          replacements.skipped};
}

// JSON can be read a piece at a time from a regular file; a pipe, and the other
// formats, whose libraries read whole files, are read whole.
bool Streamed(ExchangeFormat format, const std::string& inPath) {
  std::error_code ec;
  return format == ExchangeFormat::Json && std::filesystem::is_regular_file(PathOf(inPath), ec);
}

}  // namespace

int Import(const std::string& path, const std::string& inPath, const std::string& format,
           std::ostream& out, msg::DisplayMode mode, bool force) {
  const ExchangeFormat chosen = ChooseFormat(format, inPath);
  msg::MsgEditor editor;
  const Imported done = Streamed(chosen, inPath)
                            ? ImportStreamed(editor, path, inPath, mode, !force)
                            : ImportWhole(editor, path, inPath, chosen, mode, !force);
  // Texts given back unchanged leave the file as it was, byte for byte: a write would
  // add the end marker that a file fresh from extract lacks. No backup either.
  if (done.changed == 0) {
    out << "已导入 " << done.given << " 条消息（改动 0 条" << SkippedText(done.skipped) << "），"
        << path << " 没有改动\n";
    return 0;
  }
  out << "已导入 " << done.given << " 条消息（改动 " << done.changed << " 条"
      << SkippedText(done.skipped) << "）到" << path << "，原文件保存为" << path << ".bak\n";
  return 0;
}

}  // namespace msgtool
