#include <deque>
#include <filesystem>
#include <memory>
#include <optional>
#include <ostream>
#include <span>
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
#include "msgtool/PathName.h"
#include "msgtool/PoFile.h"
#include "msgtool/ToolCommands.h"
#include "msgtool/ToolReading.h"
#include "msgtool/Verdicts.h"

namespace msgtool {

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

bool ReadAsStream(ExchangeFormat format, const std::string& inPath) {
  std::error_code ec;
  return format == ExchangeFormat::Json && std::filesystem::is_regular_file(PathOf(inPath), ec);
}

void EachVerdict(const msg::MsgBlockView& block, const std::string& path,
                 const msg::NextReplacement& next, const std::string& inPath, msg::DisplayMode mode,
                 bool checkSources,
                 const std::function<void(msg::MsgError&& verdict, bool refused)>& say) {
  msg::ConversionCache cache = ToolCache();
  msg::ImportConversion conversion(block.MsgList.size(), inPath, path, mode, cache, checkSources);
  const auto current = [&](size_t id) { return block.MsgList[id]; };
  for (msg::TextReplacement r; next(r);) {
    for (msg::MsgError& verdict : conversion.Verdicts(r, current)) {
      const bool refused = verdict.kind() == msg::ErrorKind::ImportEntryRefused;
      say(std::move(verdict), refused);
    }
  }
  if (auto sources = conversion.SourceRefusal()) say(std::move(*sources), true);
}

namespace {

// What check prints, kept until the whole import file has been read: a fault of the
// file, found at its end, is then said alone, as where the file is read first. In the
// order of the entries: a warning goes out after the refusals before it, the sources
// that differ last. Entries come in the order of their places, so a refusal waits only
// for the next warning, and is kept as the text it prints.
class CheckReport {
 public:
  void Say(const msg::MsgError& e) { text_.append(e.what()).push_back('\n'); }

  void Add(msg::MsgError&& verdict, bool refused) {
    if (refused) {
      refused_ +=
          verdict.kind() == msg::ErrorKind::SourceMismatch ? verdict.details().entries.size() : 1;
      pending_.push_back(Pending{Place(verdict), verdict.what()});
      return;
    }
    for (; !pending_.empty() && Before(pending_.front().at, verdict); pending_.pop_front()) {
      text_.append(pending_.front().text).push_back('\n');
    }
    Say(verdict);
    ++warned_;
  }

  // Everything, and the summary of `given` entries.
  void Print(size_t given, const std::string& path, std::ostream& out) {
    for (const Pending& p : pending_) text_.append(p.text).push_back('\n');
    pending_.clear();
    out << text_ << "检查了 " << given << " 条：" << refused_ << " 条不能导入，" << warned_
        << " 条警告；" << path << " 没有改动\n";
  }

  size_t refused() const { return refused_; }

 private:
  struct Place {
    explicit Place(const msg::MsgError& e)
        : last(e.kind() == msg::ErrorKind::SourceMismatch),
          line(e.details().line),
          position(e.details().position) {}
    bool last;
    size_t line;
    size_t position;
  };
  struct Pending {
    Place at;
    std::string text;
  };

  // Whether a refusal at `r` comes before warning `w` in the order of the entries; the
  // list of sources that differ comes after them all.
  static bool Before(const Place& r, const msg::MsgError& w) {
    if (r.last) return false;
    return std::pair{r.line, r.position} < std::pair{w.details().line, w.details().position};
  }

  std::string text_;
  std::deque<Pending> pending_;
  size_t refused_ = 0;
  size_t warned_ = 0;
};

// The note that the import file was made from another block than the one `data` holds.
void NoteOtherBlock(const std::optional<ExportOrigin>& origin, const std::string& path,
                    std::span<const uint8_t> data, const std::string& inPath, msg::DisplayMode mode,
                    CheckReport& report) {
  if (!origin) return;
  const ExportOrigin current = OriginOf(path, data, mode);
  if (!origin->blockHash.empty() && origin->blockHash != current.blockHash) {
    report.Say(msg::MsgError(msg::ErrorKind::FromOtherBlock,
                             msg::ErrorDetails().Path(inPath).Text(origin->file)));
  }
}

// Check of a JSON file read a piece at a time, each entry judged as it comes: the file
// is read once and never held whole. Its faults come first, as where it is read whole
// before the message file: on any fault the rest is read, and its own thrown if it has
// one.
int CheckStreamed(const std::string& path, const std::string& inPath, std::ostream& out,
                  msg::DisplayMode mode) {
  const std::unique_ptr<JsonReplacementStream> stream = StreamJsonReplacements(inPath);
  CheckReport report;
  size_t given = 0;
  try {
    // The first item records the origin, if the file has one.
    msg::TextReplacement first;
    const bool any = stream->Next(first);
    const std::optional<ExportOrigin> origin = stream->Origin();
    if (origin) RequireSameMode(origin->display, inPath, mode);
    // Read only: a compressed file is unpacked in memory, as dump does.
    const msg::ByteBuffer data = msg::ReadMessageBlock(path);
    const msg::MsgBlockView block = msg::ParseMsgBlockView(data, path);
    NoteOtherBlock(origin, path, data, inPath, mode, report);
    bool taken = !any;
    const auto next = [&](msg::TextReplacement& r) {
      if (!taken) {
        taken = true;
        r = first;
      } else if (!stream->Next(r)) {
        return false;
      }
      ++given;
      return true;
    };
    EachVerdict(block, path, next, inPath, mode, true,
                [&](msg::MsgError&& e, bool refused) { report.Add(std::move(e), refused); });
  } catch (const msg::MsgError&) {
    stream->ReadToEnd();
    throw;
  }
  report.Print(given, path, out);
  return report.refused() == 0 ? 0 : 1;
}

}  // namespace

int Check(const std::string& path, const std::string& inPath, const std::string& format,
          std::ostream& out, msg::DisplayMode mode) {
  if (ReadAsStream(ChooseFormat(format, inPath), inPath)) {
    return CheckStreamed(path, inPath, out, mode);
  }
  const ReplacementList replacements = ReadReplacements(format, inPath);
  if (replacements.origin) RequireSameMode(replacements.origin->display, inPath, mode);
  // Read only: a compressed file is unpacked in memory, as dump does.
  const msg::ByteBuffer data = msg::ReadMessageBlock(path);
  const msg::MsgBlockView block = msg::ParseMsgBlockView(data, path);
  CheckReport report;
  NoteOtherBlock(replacements.origin, path, data, inPath, mode, report);
  size_t next = 0;
  const auto give = [&](msg::TextReplacement& r) {
    if (next == replacements.items.size()) return false;
    r = replacements.items[next++];
    return true;
  };
  EachVerdict(block, path, give, inPath, mode, true,
              [&](msg::MsgError&& e, bool refused) { report.Add(std::move(e), refused); });
  report.Print(replacements.items.size(), path, out);
  return report.refused() == 0 ? 0 : 1;
}

}  // namespace msgtool
