#include "msgtool/CsvFile.h"

#include <csv.h>

#include <algorithm>
#include <initializer_list>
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

void WriteQuoted(const std::string& text, std::ostream& out) {
  const std::string field = MarkedCell(text);
  std::string quoted(csv_write(nullptr, 0, field.data(), field.size()), '\0');
  csv_write(quoted.data(), quoted.size(), field.data(), field.size());
  out << quoted;
}

struct Row {
  size_t line = 0;  // where the row starts
  std::vector<std::string> fields;
};

// What libcsv's callbacks build: complete rows, the line being fed, and the line
// breaks inside the current row's quoted fields, which put its start that many lines
// before the line it ends on.
struct Reading {
  std::vector<Row> rows;
  Row current;
  size_t line = 1;
  size_t breaksInRow = 0;
  size_t lastRowEnd = 0;  // the line the last complete row ended on
};

void FieldEnd(void* data, size_t size, void* context) {
  auto& reading = *static_cast<Reading*>(context);
  std::string field;
  if (data != nullptr) field = UnmarkedCell({static_cast<const char*>(data), size});
  reading.breaksInRow += static_cast<size_t>(std::count(field.begin(), field.end(), '\n'));
  reading.current.fields.push_back(std::move(field));
}

void RowEnd(int, void* context) {
  auto& reading = *static_cast<Reading*>(context);
  reading.current.line = reading.line - reading.breaksInRow;
  reading.rows.push_back(std::move(reading.current));
  reading.current = {};
  reading.breaksInRow = 0;
  reading.lastRowEnd = reading.line;
}

// Spaces around an unquoted field belong to it (RFC 4180); libcsv would drop them.
int NoSpace(unsigned char) { return 0; }

std::vector<Row> ParseRows(const std::string& path, std::string_view text) {
  csv_parser parser;
  if (csv_init(&parser, CSV_STRICT | CSV_STRICT_FINI) != 0) throw std::bad_alloc();
  struct Free {
    csv_parser* p;
    ~Free() { csv_free(p); }
  } free{&parser};
  csv_set_space_func(&parser, NoSpace);

  Reading reading;
  const std::string_view whole = text;
  auto fail = [&](size_t line) {
    throw MsgError(ErrorKind::CsvInvalid,
                   ErrorDetails().Path(path).Line(line).Text(ShownLine(whole, line)));
  };
  // Fed a line at a time, so that the callbacks know the line they are on.
  while (!text.empty()) {
    const size_t end = std::min(text.find('\n'), text.size() - 1) + 1;
    if (csv_parse(&parser, text.data(), end, FieldEnd, RowEnd, &reading) != end) {
      fail(reading.line);
    }
    text.remove_prefix(end);
    if (!text.empty()) ++reading.line;
  }
  // A quoted field still open at the end: the row it is in starts after the last one.
  if (csv_fini(&parser, FieldEnd, RowEnd, &reading) != 0) fail(reading.lastRowEnd + 1);
  return std::move(reading.rows);
}

// What a spreadsheet's other ways of saving give: UTF-16 (Excel's "Unicode text"), the
// system's code page (GBK on a Chinese Windows) or another separator than the comma
// (the list separator of many locales).
void RefuseSpreadsheetForms(const std::string& path, std::string_view content,
                            std::string_view text) {
  if (const std::string utf16 = Utf16Form(content); !utf16.empty()) {
    throw MsgError(ErrorKind::CsvNotUtf8, ErrorDetails().Path(path).Line(1).Text(utf16));
  }
  if (const size_t line = FirstLineNotUtf8(text); line != 0) {
    throw MsgError(ErrorKind::CsvNotUtf8, ErrorDetails().Path(path).Line(line));
  }
  const std::string_view header = text.substr(0, text.find('\n'));
  if (header.find(',') != std::string_view::npos) return;
  for (const char separator : {';', '\t', '|'}) {
    if (header.find(separator) != std::string_view::npos) {
      throw MsgError(ErrorKind::CsvSeparator,
                     ErrorDetails().Path(path).Line(1).Text(std::string(1, separator)));
    }
  }
}

// The rows of the file at `path`, a byte-order mark before them skipped.
std::vector<Row> ReadRows(const std::string& path) {
  std::string content;
  {
    msg::ReadOnlyFile file(path);
    const std::vector<uint8_t> bytes = file.ReadAll();
    content.assign(bytes.begin(), bytes.end());
  }
  std::string_view text = content;
  if (text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());
  RefuseSpreadsheetForms(path, content, text);
  return ParseRows(path, text);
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
  out << id << ',';
  WriteQuoted(text, out);
  out << ',';
  WriteQuoted(source, out);
  out << "\r\n";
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
  const std::vector<Row> rows = ReadRows(path);
  const auto& first = rows.empty() ? std::vector<std::string>{} : rows.front().fields;
  const bool header = (first.size() == 2 || first.size() == 3) && first[0] == "id" &&
                      first[1] == "text" && (first.size() == 2 || first[2] == "source");
  if (!header) throw MsgError(ErrorKind::CsvHeaderMissing, ErrorDetails().Path(path));

  ReplacementList entries;
  entries.items.reserve(rows.size() - 1);
  for (size_t k = 1; k < rows.size(); ++k) {
    const Row& row = rows[k];
    const int id = RowId(path, row, {2, 3});
    // As an empty PO msgstr: not translated, the message stays as it is.
    if (row.fields[1].empty()) {
      ++entries.skipped.empty;
      continue;
    }
    msg::TextReplacement& entry = entries.items.emplace_back();
    entry.id = id;
    entry.text = entries.Keep(row.fields[1]);
    entry.line = row.line;
    entry.entry = k;
    KeepSource(entries, row.fields, entry);
  }
  return entries;
}

std::vector<CsvRow> ReadCsvRows(const std::string& path) {
  const std::vector<Row> rows = ReadRows(path);
  if (rows.empty() || rows.front().fields.size() < 2 || rows.front().fields[0] != "id" ||
      rows.front().fields[1] != "text") {
    throw MsgError(ErrorKind::CsvHeaderMissing, ErrorDetails().Path(path));
  }
  if (rows.front().fields != std::vector<std::string>{"id", "text", "source"}) {
    throw MsgError(ErrorKind::UpdateNeedsSource, ErrorDetails().Path(path));
  }
  std::vector<CsvRow> read;
  read.reserve(rows.size() - 1);
  for (size_t k = 1; k < rows.size(); ++k) {
    const Row& row = rows[k];
    read.push_back({RowId(path, row, {3}), row.fields[1], row.fields[2]});
  }
  return read;
}

void WriteCsvRows(const std::vector<CsvRow>& rows, std::ostream& out) {
  out << kByteOrderMark << "id,text,source\r\n";
  for (const CsvRow& row : rows) WriteRow(row.id, row.text, row.source, out);
}

}  // namespace msgtool
