// Feeds arbitrary bytes as a CSV file to msgtool's two CSV reads, import's and
// update's: no sanitizer report, every refusal a MsgError; where update's read takes
// the file, import's gives the same ids and texts for the rows that have a text; and
// the rows update's writer writes read back exactly as they were.
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "msgcore/error/MsgError.h"
#include "msgtool/CsvFile.h"
#include "support/TestFiles.h"

namespace {

bool Same(const std::vector<msgtool::CsvRow>& a, const std::vector<msgtool::CsvRow>& b) {
  if (a.size() != b.size()) return false;
  for (size_t k = 0; k < a.size(); ++k) {
    if (a[k].id != b[k].id || a[k].text != b[k].text || a[k].source != b[k].source) return false;
  }
  return true;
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

  std::ostringstream written;
  msgtool::WriteCsvRows(rows, written);
  const std::string bytes = written.str();
  msgtest::WriteFile(again, msgtest::Bytes(bytes.begin(), bytes.end()));
  if (!Same(msgtool::ReadCsvRows(again), rows)) std::abort();
  return 0;
}
