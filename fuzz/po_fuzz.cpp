// Feeds arbitrary bytes as a PO file to msgtool's two PO reads, import's and update's:
// no sanitizer report, every refusal a MsgError, and where update's read takes the
// file, import's takes it too and gives exactly its translated entries, in order.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "msgcore/error/MsgError.h"
#include "msgtool/PoFile.h"
#include "support/TestFiles.h"

// A fatal error must not return into libgettextpo, so a read it refuses is left by a
// jump that skips the library's own freeing of what it had read so far. Those blocks
// are the library's; anything else that leaks is still reported.
extern "C" const char* __lsan_default_suppressions() { return "leak:libgettextpo\n"; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The library reads named files only: one file, rewritten for each input (no flush).
  static const msgtest::TempDir dir;
  static const std::string path = dir.File("in.po");
  msgtest::WriteFile(path, msgtest::Bytes(data, data + size));

  msgtool::PoCatalog catalog;
  try {
    catalog = msgtool::ReadPoCatalog(path);
  } catch (const msg::MsgError& e) {
    if (std::string(e.what()).empty()) std::abort();
    try {
      msgtool::ReadPo(path);
    } catch (const msg::MsgError&) {
    }
    return 0;
  }
  const msgtool::ReplacementList imported = msgtool::ReadPo(path);
  size_t k = 0;
  for (const msgtool::PoEntry& e : catalog.entries) {
    if (e.fuzzy || e.obsolete || e.translation.empty()) continue;
    if (k == imported.items.size()) std::abort();
    const msg::TextReplacement& r = imported.items[k++];
    if (r.id != e.number || r.text != e.translation) std::abort();
  }
  if (k != imported.items.size()) std::abort();
  return 0;
}
