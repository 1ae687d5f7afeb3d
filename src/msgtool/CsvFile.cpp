#include "msgtool/CsvFile.h"

#include <csv.h>

#include <algorithm>
#include <functional>
#include <initializer_list>
#include <optional>
#include <ostream>
#include <string_view>

#include "msgcore/error/MsgError.h"
#include "msgcore/platform/ReadOnlyFile.h"
#include "msgtool/ExchangeFormat.h"
#include "msgtool/ExchangeText.h"
#include "msgtool/SpreadsheetCell.h"

namespace msgtool {
namespace {

using msg::ErrorDetails;
using msg::ErrorKind;
using msg::MsgError;

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// The cell of `text` quoted as RFC 4180 (and libcsv's csv_write) quotes it, appended to
// `row`: in quotes, each quote inside doubled. Runs without a quote are copied whole,
// where csv_write took a byte at a time and a half of a CSV export.
void AppendQuoted(std::string& row, const std::string& text) {
  const std::string field = MarkedCell(text);
  row += '"';
  for (std::string_view rest = field; !rest.empty();) {
    const size_t quote = rest.find('"');
    if (quote == std::string_view::npos) {
      row += rest;
      break;
    }
    row.append(rest.substr(0, quote + 1)).append(1, '"');
    rest.remove_prefix(quote + 1);
  }
  row += '"';
}

struct Row {
  size_t line = 0;  // where the row starts
  std::vector<std::string> fields;
};

// What libcsv's callbacks build: the row being read, handed to `take` as it ends, the
// line being fed, and the line breaks inside the current row's quoted fields, which
// put its start that many lines before the line it ends on. The first refusal `take`
// throws is kept, and no row is taken after it: a fault of the file's syntax or of
// its bytes anywhere comes first, as where the rows were read whole before any was
// taken.
struct Reading {
  const std::function<void(const Row&)>& take;
  Row current;
  size_t line = 1;
  size_t breaksInRow = 0;
  size_t lastRowEnd = 0;  // the line the last complete row ended on
  std::optional<MsgError> rowRefusal;
};

// A cell as FieldEnd keeps it: the mark taken off where it may have one.
void KeepField(std::string& field) {
  if (field.starts_with("=\"")) field = UnmarkedCell(field);
}

void FieldEnd(void* data, size_t size, void* context) {
  auto& reading = *static_cast<Reading*>(context);
  std::string field;
  if (data != nullptr) field.assign(static_cast<const char*>(data), size);
  KeepField(field);
  reading.breaksInRow += static_cast<size_t>(std::count(field.begin(), field.end(), '\n'));
  reading.current.fields.push_back(std::move(field));
}

void RowEnd(int, void* context) {
  auto& reading = *static_cast<Reading*>(context);
  reading.current.line = reading.line - reading.breaksInRow;
  if (!reading.rowRefusal) {
    try {
      reading.take(reading.current);
    } catch (const MsgError& e) {
      reading.rowRefusal = e;
    }
  }
  reading.current.fields.clear();
  reading.breaksInRow = 0;
  reading.lastRowEnd = reading.line;
}

// The row at the start of `text` (whole lines), taken as libcsv would take it, where
// it is of the plain shape an export writes: cells apart by commas, each unquoted (no
// quote, CR, LF or comma in it) or quoted with its quotes doubled, then LF or CR LF.
// libcsv takes a byte at a time, a third of an import; a quoted cell is copied here a
// run at a time. Returns the bytes taken, the row's line break included; 0, having
// taken nothing, for any other row (or one that runs past `text`), which libcsv then
// reads. Called only where libcsv stands at a row's start, on the row's first line.
size_t TakePlainRow(std::string_view text, Reading& reading) {
  std::vector<std::string>& fields = reading.current.fields;
  const auto refuse = [&] {
    fields.clear();
    return size_t{0};
  };
  size_t at = 0;
  const auto rowEnd = [&] {
    if (text.substr(at).starts_with("\r\n")) return at + 2;
    if (text.substr(at).starts_with('\n')) return at + 1;
    return size_t{0};
  };
  if (const size_t blank = rowEnd(); blank != 0) return blank;  // libcsv skips it
  for (;;) {
    std::string& field = fields.emplace_back();
    if (at < text.size() && text[at] == '"') {
      for (++at;;) {
        const size_t quote = text.find('"', at);
        if (quote == std::string_view::npos) return refuse();
        field.append(text.substr(at, quote - at));
        at = quote + 1;
        if (at == text.size() || text[at] != '"') break;
        field += '"';
        ++at;
      }
    } else {
      const size_t end = std::min(text.find_first_of(",\"\r\n", at), text.size());
      if (end < text.size() && text[end] == '"') return refuse();
      field.assign(text.substr(at, end - at));
      at = end;
    }
    KeepField(field);
    if (const size_t taken = rowEnd(); taken != 0) {
      // The row ends on the line of its last line break; the others lie in its cells.
      const auto breaks = static_cast<size_t>(
          std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(taken), '\n'));
      reading.line += breaks - 1;
      reading.breaksInRow = breaks - 1;
      RowEnd(0, &reading);
      return taken;
    }
    if (at == text.size() || text[at] != ',') return refuse();
    ++at;
  }
}

// Spaces around an unquoted field belong to it (RFC 4180); libcsv would drop them.
int NoSpace(unsigned char) { return 0; }

// The file's text after its byte-order mark, read again for the line a refusal shows.
std::string TextOf(const std::string& path) {
  msg::ReadOnlyFile file(path);
  const std::vector<uint8_t> bytes = file.ReadAll();
  std::string text(bytes.begin(), bytes.end());
  if (std::string_view(text).starts_with(kByteOrderMark)) text.erase(0, kByteOrderMark.size());
  return text;
}

// What a spreadsheet's other ways of saving give away in the file's first bytes and
// line: UTF-16 (Excel's "Unicode text", refused at once) or another separator than
// the comma (the list separator of many locales), returned to be thrown once the rest
// of the file is known to be UTF-8.
std::optional<MsgError> SpreadsheetForm(const std::string& path, std::string_view content,
                                        std::string_view text) {
  if (const std::string utf16 = Utf16Form(content); !utf16.empty()) {
    throw MsgError(ErrorKind::CsvNotUtf8, ErrorDetails().Path(path).Line(1).Text(utf16));
  }
  const std::string_view header = text.substr(0, text.find('\n'));
  if (header.find(',') != std::string_view::npos) return std::nullopt;
  for (const char separator : {';', '\t', '|'}) {
    if (header.find(separator) != std::string_view::npos) {
      return MsgError(ErrorKind::CsvSeparator,
                      ErrorDetails().Path(path).Line(1).Text(std::string(1, separator)));
    }
  }
  return std::nullopt;
}

// The rows of the file at `path`, a byte-order mark before them skipped, each handed to
// `take` as it is read: the file is read a piece at a time, never held whole. The
// refusals come in the order of a read of the whole file: its bytes (UTF-16, the
// system's code page: GBK on a Chinese Windows), its separator, its syntax, then what
// `take` refuses.
void ReadRows(const std::string& path, const std::function<void(const Row&)>& take) {
  csv_parser parser;
  if (csv_init(&parser, CSV_STRICT | CSV_STRICT_FINI) != 0) throw std::bad_alloc();
  struct Free {
    csv_parser* p;
    ~Free() { csv_free(p); }
  } free{&parser};
  csv_set_space_func(&parser, NoSpace);

  constexpr size_t kPiece = size_t{256} << 10;
  msg::ReadOnlyFile file(path);
  Reading reading{take, {}, 1, 0, 0, std::nullopt};
  std::optional<MsgError> form;
  size_t badLine = 0;      // the first line that is no UTF-8
  size_t invalidLine = 0;  // the line where the syntax failed
  size_t linesBefore = 0;  // lines wholly checked for UTF-8 before the current lines
  bool started = false;
  bool lineEnded = false;  // the last line fed ended with a line break
  bool inQuotes = false;   // libcsv is inside a quoted cell
  std::string held;        // read but not yet fed: what follows the last line break
  for (uint64_t offset = 0; offset < file.size() || !held.empty();) {
    const bool last = file.size() - offset <= kPiece;
    if (offset < file.size()) {
      const auto n = static_cast<size_t>(std::min<uint64_t>(kPiece, file.size() - offset));
      const size_t have = held.size();
      held.resize(have + n);
      file.ReadAt(offset, reinterpret_cast<uint8_t*>(held.data() + have), n);
      offset += n;
    }
    // Whole lines only, but for the file's last one.
    std::string_view text = held;
    const size_t cut = last ? text.size() : text.rfind('\n') + 1;
    if (!last && cut == 0) continue;  // no line break yet: read on
    text = text.substr(0, cut);
    if (!started) {
      started = true;
      const std::string_view content = text;
      if (text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());
      form = SpreadsheetForm(path, content, text);
    }
    if (const size_t line = FirstLineNotUtf8(text); line != 0) {
      badLine = linesBefore + line;
      break;
    }
    linesBefore += static_cast<size_t>(std::count(text.begin(), text.end(), '\n'));
    // Fed a line at a time, so that the callbacks know the line they are on. Outside a
    // quoted cell at a line's end, libcsv stands at a row's start: each quote opens or
    // closes one, a doubled one does both, and the line break ends the row.
    while (invalidLine == 0 && !form && !text.empty()) {
      if (lineEnded) ++reading.line;
      size_t end = inQuotes ? 0 : TakePlainRow(text, reading);
      if (end == 0) {
        end = std::min(text.find('\n'), text.size() - 1) + 1;
        if (csv_parse(&parser, text.data(), end, FieldEnd, RowEnd, &reading) != end) {
          invalidLine = reading.line;
        }
        inQuotes ^=
            std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(end), '"') % 2 != 0;
      }
      lineEnded = text[end - 1] == '\n';
      text.remove_prefix(end);
    }
    held.erase(0, cut);
  }
  if (badLine != 0) throw MsgError(ErrorKind::CsvNotUtf8, ErrorDetails().Path(path).Line(badLine));
  if (form) throw *form;
  // A quoted field still open at the end: the row it is in starts after the last one.
  if (invalidLine == 0 && csv_fini(&parser, FieldEnd, RowEnd, &reading) != 0) {
    invalidLine = reading.lastRowEnd + 1;
  }
  if (invalidLine != 0) {
    throw MsgError(
        ErrorKind::CsvInvalid,
        ErrorDetails().Path(path).Line(invalidLine).Text(ShownLine(TextOf(path), invalidLine)));
  }
  if (reading.rowRefusal) throw *reading.rowRefusal;
}

// The source column, where the row fills it, is the text the row was made from: the
// import checks it. An empty one is taken as none, as a row typed in by hand leaves it.
void KeepSource(ReplacementList& entries, const std::vector<std::string>& fields,
                msg::TextReplacement& entry) {
  if (fields.size() < 3 || fields[2].empty()) return;
  entry.source = entries.Keep(fields[2]);
  entry.hasSource = true;
}

// One data row as export and update write it.
template <typename Id>
void WriteRow(Id id, const std::string& text, const std::string& source, std::ostream& out) {
  thread_local std::string row;
  row.assign(std::to_string(id)).append(1, ',');
  AppendQuoted(row, text);
  row += ',';
  AppendQuoted(row, source);
  row += "\r\n";
  out.write(row.data(), static_cast<std::streamsize>(row.size()));
}

// The message number in a data row's first field, which has `fields` fields.
int RowId(const std::string& path, const Row& row, std::initializer_list<size_t> fields) {
  if (std::find(fields.begin(), fields.end(), row.fields.size()) == fields.end()) {
    throw MsgError(ErrorKind::CsvRowMalformed,
                   ErrorDetails().Path(path).Line(row.line).Have(row.fields.size()));
  }
  const std::optional<int> id = ParseMessageNumber(row.fields[0]);
  if (!id) {
    throw MsgError(ErrorKind::ImportIdInvalid,
                   ErrorDetails().Path(path).Line(row.line).Text(row.fields[0]));
  }
  return *id;
}

}  // namespace

void WriteCsv(ExportedBatches& batches, std::ostream& out) {
  out << kByteOrderMark << "id,text,source\r\n";
  for (;;) {
    const std::vector<ExportedMessage>& batch = batches.Next();
    if (batch.empty()) break;
    for (const ExportedMessage& m : batch) WriteRow(m.id, m.text, m.text, out);
  }
}

ReplacementList ReadCsv(const std::string& path) {
  ReplacementList entries;
  size_t k = 0;  // the row's place, the header's 0
  ReadRows(path, [&](const Row& row) {
    if (k++ == 0) {
      const std::vector<std::string>& first = row.fields;
      const bool header = (first.size() == 2 || first.size() == 3) && first[0] == "id" &&
                          first[1] == "text" && (first.size() == 2 || first[2] == "source");
      if (!header) throw MsgError(ErrorKind::CsvHeaderMissing, ErrorDetails().Path(path));
      return;
    }
    const int id = RowId(path, row, {2, 3});
    // As an empty PO msgstr: not translated, the message stays as it is.
    if (row.fields[1].empty()) {
      ++entries.skipped.empty;
      return;
    }
    msg::TextReplacement& entry = entries.items.emplace_back();
    entry.id = id;
    entry.text = entries.Keep(row.fields[1]);
    entry.line = row.line;
    entry.entry = k - 1;
    KeepSource(entries, row.fields, entry);
  });
  if (k == 0) throw MsgError(ErrorKind::CsvHeaderMissing, ErrorDetails().Path(path));
  return entries;
}

std::vector<CsvRow> ReadCsvRows(const std::string& path) {
  std::vector<CsvRow> read;
  bool header = false;
  ReadRows(path, [&](const Row& row) {
    if (!header) {
      if (row.fields.size() < 2 || row.fields[0] != "id" || row.fields[1] != "text") {
        throw MsgError(ErrorKind::CsvHeaderMissing, ErrorDetails().Path(path));
      }
      if (row.fields != std::vector<std::string>{"id", "text", "source"}) {
        throw MsgError(ErrorKind::UpdateNeedsSource, ErrorDetails().Path(path));
      }
      header = true;
      return;
    }
    read.push_back({RowId(path, row, {3}), row.fields[1], row.fields[2]});
  });
  if (!header) throw MsgError(ErrorKind::CsvHeaderMissing, ErrorDetails().Path(path));
  return read;
}

void WriteCsvStart(std::ostream& out) { out << kByteOrderMark << "id,text,source\r\n"; }

void WriteCsvRow(int id, const std::string& text, const std::string& source, std::ostream& out) {
  WriteRow(id, text, source, out);
}

void WriteCsvRows(const std::vector<CsvRow>& rows, std::ostream& out) {
  WriteCsvStart(out);
  for (const CsvRow& row : rows) WriteRow(row.id, row.text, row.source, out);
}

}  // namespace msgtool
