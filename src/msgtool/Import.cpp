#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "msgcore/edit/MsgEditor.h"
#include "msgcore/error/MsgError.h"
#include "msgcore/format/MsgBlock.h"
#include "msgcore/format/MsgFile.h"
#include "msgtool/CsvFile.h"
#include "msgtool/ExchangeFormat.h"
#include "msgtool/ExportOrigin.h"
#include "msgtool/JsonFile.h"
#include "msgtool/PathName.h"
#include "msgtool/PoFile.h"
#include "msgtool/ToolCommands.h"
#include "msgtool/ToolReading.h"
#include "msgtool/Verdicts.h"
#include "msgtool/WrittenReport.h"

namespace msgtool {
namespace {

struct Imported {
  size_t given = 0;
  size_t changed = 0;
  SkippedEntries skipped;
  std::vector<msg::MsgError> warnings;  // characters the game keeps as others
};

// What an import file records of its origin, set aside with the file it goes into as
// it stood before the import, and how many of its entries gave a source.
struct Origins {
  std::optional<ExportOrigin> recorded;
  ExportOrigin current;
  size_t withSource = 0;

  // `block` is the one the import loaded: the file is not read again for it.
  void Note(const std::optional<ExportOrigin>& origin, std::span<const uint8_t> block,
            const std::string& path, const std::string& inPath, msg::DisplayMode mode) {
    if (recorded || !origin) return;
    recorded = origin;
    RequireSameMode(origin->display, inPath, mode);
    current = OriginOf(path, block, mode);
  }
};

// The note, on `err`, that the import file was made from another block than `path`
// holds; said before any verdict on its entries.
void SayOtherBlock(const Origins& o, const std::string& inPath, std::ostream& err) {
  if (!o.recorded || o.current.blockHash.empty() || o.recorded->blockHash.empty() ||
      o.recorded->blockHash == o.current.blockHash)
    return;
  err << "msgtool: "
      << msg::MsgError(msg::ErrorKind::FromOtherBlock,
                       msg::ErrorDetails().Path(inPath).Text(o.recorded->file))
             .what()
      << '\n';
}

// Before `refusal` of an entry is printed, the refusals of every other entry, as check
// gives them: each problem is then told in one run. Only a regular file can be read
// again; a fault in the second read leaves `refusal` to be said alone.
void SayOtherRefusals(const msg::MsgError& refusal, const std::string& path,
                      const std::string& inPath, const std::string& format, msg::DisplayMode mode,
                      bool checkSources, std::ostream& err) {
  const bool sources = refusal.kind() == msg::ErrorKind::SourceMismatch;
  if (!sources && refusal.kind() != msg::ErrorKind::ImportEntryRefused) return;
  std::error_code ec;
  if (!std::filesystem::is_regular_file(PathOf(inPath), ec)) return;
  try {
    std::vector<msg::MsgError> refusals;
    const auto keep = [&](msg::MsgError&& e, bool refused) {
      if (refused) refusals.push_back(std::move(e));
    };
    // A JSON file is read again a piece at a time, as the import read it: the list of
    // refusals costs no more memory than the import.
    if (ReadAsStream(ChooseFormat(format, inPath), inPath)) {
      const std::unique_ptr<JsonReplacementStream> stream = StreamJsonReplacements(inPath);
      const msg::ByteBuffer data = msg::ReadMessageBlock(path);
      const auto give = [&](msg::TextReplacement& r) { return stream->Next(r); };
      EachVerdict(msg::ParseMsgBlockView(data, path), path, give, inPath, mode, checkSources, keep);
    } else {
      const ReplacementList replacements = ReadReplacements(format, inPath);
      const msg::ByteBuffer data = msg::ReadMessageBlock(path);
      size_t next = 0;
      const auto give = [&](msg::TextReplacement& r) {
        if (next == replacements.items.size()) return false;
        r = replacements.items[next++];
        return true;
      };
      EachVerdict(msg::ParseMsgBlockView(data, path), path, give, inPath, mode, checkSources, keep);
    }
    const std::string said = refusal.what();
    for (const msg::MsgError& e : refusals) {
      if ((sources && e.kind() == msg::ErrorKind::SourceMismatch) || e.what() == said) continue;
      err << "msgtool: " << e.what() << '\n';
    }
  } catch (const msg::MsgError&) {
  }
}

// A refusal of entries whose sources differ, as a refusal of the whole file where the
// file records another name and count and most of its sources differ: then it is no
// translation of this file at all.
[[noreturn]] void Rethrow(const msg::MsgError& e, const Origins& o, const std::string& inPath) {
  if (e.kind() != msg::ErrorKind::SourceMismatch || !o.recorded) throw e;
  const size_t differ = e.details().entries.size() + e.details().more;
  if (o.recorded->file == o.current.file || o.recorded->messages == o.current.messages ||
      2 * differ <= o.withSource) {
    throw e;
  }
  throw msg::MsgError(msg::ErrorKind::FromAnotherFile, msg::ErrorDetails()
                                                           .Path(inPath)
                                                           .Text(o.recorded->file)
                                                           .Have(o.recorded->messages)
                                                           .Need(o.current.messages)
                                                           .Offset(differ));
}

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
                        msg::DisplayMode mode, bool checkSources, Origins& origins) {
  const std::unique_ptr<JsonReplacementStream> stream = StreamJsonReplacements(inPath);
  Imported done;
  const auto next = [&](msg::TextReplacement& r) {
    if (!stream->Next(r)) return false;
    // The first item records the origin, if the file has one.
    if (done.given++ == 0) {
      origins.Note(stream->Origin(), editor.document().Data, path, inPath, mode);
    }
    origins.withSource += r.hasSource;
    return true;
  };
  try {
    done.changed = editor.ImportFile(path, next, inPath, mode, checkSources, &done.warnings);
  } catch (const msg::MsgError&) {
    // A fault of the import file comes first, as where it is read whole before the
    // message file is loaded: the rest is read, and its fault thrown, if it has one.
    stream->ReadToEnd();
    throw;
  }
  return done;
}

Imported ImportWhole(msg::MsgEditor& editor, const std::string& path, const std::string& inPath,
                     ExchangeFormat format, msg::DisplayMode mode, bool checkSources,
                     Origins& origins) {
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
  for (const msg::TextReplacement& r : replacements.items) origins.withSource += r.hasSource;
  // The file is locked from the read to the rewrite, so that another import of ours
  // waits rather than write over this one's change. Every text is checked in memory
  // first; the file is written once, only when every text was accepted. The origin is
  // noted once the block is loaded, at the first ask for a replacement.
  Imported done{replacements.items.size(), 0, replacements.skipped, {}};
  size_t next = 0;
  const auto give = [&](msg::TextReplacement& r) {
    if (next == 0) origins.Note(replacements.origin, editor.document().Data, path, inPath, mode);
    if (next == replacements.items.size()) return false;
    r = replacements.items[next++];
    return true;
  };
  done.changed = editor.ImportFile(path, give, inPath, mode, checkSources, &done.warnings);
  return done;
}

}  // namespace

int Import(const std::string& path, const std::string& inPath, const std::string& format,
           std::ostream& out, std::ostream& err, msg::DisplayMode mode, bool force,
           const msg::LockWait& wait) {
  const ExchangeFormat chosen = ChooseFormat(format, inPath);
  msg::MsgEditor editor(ToolCache());
  editor.SetLockWait(wait);
  Origins origins;
  Imported done;
  try {
    done = ReadAsStream(chosen, inPath)
               ? ImportStreamed(editor, path, inPath, mode, !force, origins)
               : ImportWhole(editor, path, inPath, chosen, mode, !force, origins);
  } catch (const msg::MsgError& e) {
    SayOtherBlock(origins, inPath, err);
    SayOtherRefusals(e, path, inPath, format, mode, !force, err);
    Rethrow(e, origins, inPath);
  }
  SayOtherBlock(origins, inPath, err);
  for (const msg::MsgError& w : done.warnings) err << "msgtool: " << w.what() << '\n';
  // Texts given back unchanged leave the file as it was, byte for byte: a write would
  // add the end marker that a file fresh from extract lacks. No backup either.
  if (done.changed == 0) {
    out << "已导入 " << done.given << " 条消息（改动 0 条" << SkippedText(done.skipped) << "），"
        << path << " 没有改动\n";
    return 0;
  }
  ReportWritten(out,
                "已导入 " + std::to_string(done.given) + " 条消息（改动 " +
                    std::to_string(done.changed) + " 条" + SkippedText(done.skipped) + "）到" +
                    path + "，原文件保存为" + path + ".bak",
                path, path + ".bak");
  return 0;
}

}  // namespace msgtool
