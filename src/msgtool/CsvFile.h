#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "msgcore/edit/MsgEditor.h"
#include "msgtool/ExportedMessages.h"
#include "msgtool/ReplacementList.h"

// CSV for spreadsheets (RFC 4180), read through libcsv: UTF-8 with a byte-order mark, so
// that spreadsheet programs read it as UTF-8, and the columns id, text and source.
namespace msgtool {

// Writes the header row and one row per message that `batches` gives, every text
// quoted, rows ending in CR LF; `source` repeats the text as exported, for review.
void WriteCsv(ExportedBatches& batches, std::ostream& out);

// The rows of the CSV file at `path` after its header row (id,text or id,text,source;
// a byte-order mark before it is skipped): each text with its message number, the line
// its row starts on, and its source where the row fills the source column; a row with
// an empty text is counted as skipped. Throws MsgError: CannotRead and NotRegularFile
// as a read does, CsvInvalid, CsvHeaderMissing, CsvRowMalformed, ImportIdInvalid.
ReplacementList ReadCsv(const std::string& path);

// A row as a translator left it: the text (the translation) and the text it was made
// from.
struct CsvRow {
  int id = 0;
  std::string text;
  std::string source;
};

// The rows of the CSV file at `path`, which must have its source column. Throws as
// ReadCsv does, and UpdateNeedsSource for a file without the column.
std::vector<CsvRow> ReadCsvRows(const std::string& path);

// The CSV that WriteCsv writes, with these rows in place of the exported texts.
void WriteCsvRows(const std::vector<CsvRow>& rows, std::ostream& out);
// The same a row at a time: the header row, then each row.
void WriteCsvStart(std::ostream& out);
void WriteCsvRow(int id, const std::string& text, const std::string& source, std::ostream& out);

}  // namespace msgtool
