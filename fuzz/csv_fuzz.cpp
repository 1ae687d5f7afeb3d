// Feeds arbitrary bytes as a CSV file to msgtool's two CSV reads, import's and
// update's: no sanitizer report, every refusal a MsgError; where update's read takes
// the file, import's gives the same ids and texts for the rows that have a text, and
// libcsv alone, fed the whole file, the same cells (the reads take plain rows without
// it); and the rows update's writer writes read back exactly as they were.
#include <csv.h>

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "msgcore/error/MsgError.h"
#include "msgtool/CsvFile.h"
#include "msgtool/SpreadsheetCell.h"
#include "support/TestFiles.h"

namespace {

bool Same(const std::vector<msgtool::CsvRow>& a, const std::vector<msgtool::CsvRow>& b) {
  if (a.size() != b.size()) return false;
  for (size_t k = 0; k < a.size(); ++k) {
    if (a[k].id != b[k].id || a[k].text != b[k].text || a[k].source != b[k].source) return false;
  }
  return true;
}

// The cells of every row of `text` as libcsv alone reads them (strict, spaces kept,
// marks taken off), or nothing where it refuses the text.
std::optional<std::vector<std::vector<std::string>>> LibcsvRows(std::string_view text) {
  struct Rows {
    std::vector<std::vector<std::string>> rows;
    std::vector<std::string> current;
  } read;
  csv_parser parser;
  if (csv_init(&parser, CSV_STRICT | CSV_STRICT_FINI) != 0) std::abort();
  csv_set_space_func(&parser, [](unsigned char) { return 0; });
  const auto field = [](void* data, size_t size, void* context) {
    static_cast<Rows*>(context)->current.push_back(
        data == nullptr ? std::string() : msgtool::UnmarkedCell({static_cast<char*>(data), size}));
  };
  const auto row = [](int, void* context) {
    auto& r = *static_cast<Rows*>(context);
    r.rows.push_back(std::move(r.current));
    r.current.clear();
  };
  const bool parsed =
      csv_parse(&parser, text.data(), text.size(), field, row, &read) == text.size() &&
      csv_fini(&parser, field, row, &read) == 0;
  csv_free(&parser);
  if (!parsed) return std::nullopt;
  return read.rows;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const msgtest::TempDir dir;
  static const std::string path = dir.File("in.csv");
  static const std::string again = dir.File("again.csv");
  msgtest::WriteFile(path, msgtest::Bytes(data, data + size));

  std::vector<msgtool::CsvRow> rows;
  try {
    rows = msgtool::ReadCsvRows(path);
  } catch (const msg::MsgError& e) {
    if (std::string(e.what()).empty()) std::abort();
    try {
      msgtool::ReadCsv(path);
    } catch (const msg::MsgError&) {
    }
    return 0;
  }
  // Import skips a row whose text is empty (untranslated); update keeps it.
  const msgtool::ReplacementList imported = msgtool::ReadCsv(path);
  size_t given = 0;
  for (const msgtool::CsvRow& row : rows) {
    if (row.text.empty()) continue;
    if (given == imported.items.size() || imported.items[given].id != row.id ||
        imported.items[given].text != row.text) {
      std::abort();
    }
    ++given;
  }
  if (given != imported.items.size()) std::abort();
  std::string_view text(reinterpret_cast<const char*>(data), size);
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  const auto cells = LibcsvRows(text);
  if (!cells || cells->size() != rows.size() + 1) std::abort();
  for (size_t k = 0; k < rows.size(); ++k) {
    const std::vector<std::string>& c = (*cells)[k + 1];
    if (c.size() != 3 || c[1] != rows[k].text || c[2] != rows[k].source) std::abort();
  }

  std::ostringstream written;
  msgtool::WriteCsvRows(rows, written);
  const std::string bytes = written.str();
  msgtest::WriteFile(again, msgtest::Bytes(bytes.begin(), bytes.end()));
  if (!Same(msgtool::ReadCsvRows(again), rows)) std::abort();
  return 0;
}
