#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <ostream>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "msgcore/error/MsgError.h"
#include "msgcore/format/MsgBlock.h"
#include "msgcore/format/MsgFile.h"
#include "msgcore/platform/FileRewrite.h"
#include "msgcore/text/Utf8.h"
#include "msgtool/CsvFile.h"
#include "msgtool/ExchangeFormat.h"
#include "msgtool/ExportOrigin.h"
#include "msgtool/ExportOutput.h"
#include "msgtool/ExportedMessages.h"
#include "msgtool/PoFile.h"
#include "msgtool/ToolCommands.h"
#include "msgtool/ToolReading.h"

namespace msgtool {
namespace {

enum class Fate {
  New,    // nothing carried: no translation was made from this text, or from one near it
  Kept,   // the translation of the same text at the same number
  Moved,  // the translation of the same text at another number
  Fuzzy,  // the translation of a near text, to be reviewed
};

struct Matched {
  Fate fate = Fate::New;
  size_t from = 0;  // into the carried translations, unless New
};

// A near text shares at least this share of its characters with the new one:
// 2 * LCS / (|a| + |b|) over code points, the measure and threshold of gettext's fuzzy
// matching (difflib's ratio approximates it).
constexpr double kNearRatio = 0.6;
// A near text is looked for this many numbers around where its neighbours put it: an
// edited message stays among the messages it was among.
constexpr int kNearWindow = 5;
// Texts whose comparison would take longer than this many cell steps are not near.
constexpr size_t kNearestCells = size_t{1} << 22;

std::u32string CodePoints(std::string_view text) {
  std::u32string points;
  points.reserve(text.size());
  for (size_t at = 0; at < text.size();) {
    const int32_t c = msg::NextCodePoint(text, at);
    if (c < 0) ++at;  // texts read by the libraries are UTF-8; a stray byte counts as one
    points.push_back(c < 0 ? 0xFFFD : static_cast<char32_t>(c));
  }
  return points;
}

// 2 * LCS / (|a| + |b|), or 0 where the texts are too long to compare.
double Similarity(const std::u32string& a, const std::u32string& b) {
  if (a.empty() || b.empty()) return 0;
  const double total = static_cast<double>(a.size() + b.size());
  if (2.0 * static_cast<double>(std::min(a.size(), b.size())) / total < kNearRatio) return 0;
  if (a.size() * b.size() > kNearestCells) return 0;
  std::vector<uint32_t> row(b.size() + 1, 0);
  for (char32_t ca : a) {
    uint32_t diagonal = 0;
    for (size_t j = 0; j < b.size(); ++j) {
      const uint32_t above = row[j + 1];
      row[j + 1] = ca == b[j] ? diagonal + 1 : std::max(above, row[j]);
      diagonal = above;
    }
  }
  return 2.0 * row.back() / total;
}

// The text message `id` of `block` shows in an export.
std::string ShownText(const msg::MsgBlockView& block, size_t id, msg::DisplayMode mode,
                      msg::ConversionCache& cache) {
  return Exported(block, id, mode, cache).text;
}

// Where each message's translation comes from, `carried` being the old file's
// translations and the texts they were made from. Same texts first: a text found once
// on each side is paired; a text found as often on both sides is paired in order (the
// messages keep their order however far they moved); otherwise each message takes the
// nearest number. Then a message left over takes the most similar near text among
// those numbered around where its matched neighbours put it.
//
// The messages are shown as they are needed and not kept: once to find those whose
// text some translation was made from, and again only where a near text is looked for.
// An update then holds the translations and the block, not every text of the block
// too.
std::vector<Matched> Match(const msg::MsgBlockView& block, msg::DisplayMode mode,
                           const std::vector<PoEntry>& carried, std::vector<bool>& used) {
  const size_t count = block.MsgList.size();
  std::vector<Matched> matched(count);
  if (carried.empty()) return matched;
  msg::ConversionCache cache = ToolCache();
  // Each text the translations were made from, and the messages that show it. Each
  // text's pairs depend on its own messages and translations alone, so the texts may
  // be taken in any order.
  std::unordered_map<std::string_view, size_t> textOf;
  std::vector<std::vector<size_t>> oldByText, newByText;
  for (size_t k = 0; k < carried.size(); ++k) {
    const auto [at, fresh] = textOf.try_emplace(carried[k].source, oldByText.size());
    if (fresh) oldByText.emplace_back();
    oldByText[at->second].push_back(k);
  }
  newByText.resize(oldByText.size());
  for (size_t id = 0; id < count; ++id) {
    const auto found = textOf.find(ShownText(block, id, mode, cache));
    if (found != textOf.end()) newByText[found->second].push_back(id);
  }
  const auto pair = [&](size_t id, size_t from) {
    used[from] = true;
    const bool same = carried[from].number == static_cast<int>(id);
    matched[id] = {same ? Fate::Kept : Fate::Moved, from};
  };
  for (size_t t = 0; t < oldByText.size(); ++t) {
    const std::vector<size_t>& ids = newByText[t];
    if (ids.empty()) continue;
    std::vector<size_t>& old = oldByText[t];
    std::stable_sort(old.begin(), old.end(),
                     [&](size_t x, size_t y) { return carried[x].number < carried[y].number; });
    if (old.size() == ids.size()) {
      for (size_t k = 0; k < ids.size(); ++k) pair(ids[k], old[k]);
      continue;
    }
    for (size_t id : ids) {
      size_t best = old.size();
      for (size_t k = 0; k < old.size(); ++k) {
        if (used[old[k]]) continue;
        if (best == old.size() || std::abs(carried[old[k]].number - static_cast<int>(id)) <
                                      std::abs(carried[old[best]].number - static_cast<int>(id))) {
          best = k;
        }
      }
      if (best == old.size()) break;
      pair(id, old[best]);
    }
  }

  std::multimap<int, size_t> oldByNumber;
  for (size_t k = 0; k < carried.size(); ++k) {
    if (!used[k]) oldByNumber.emplace(carried[k].number, k);
  }
  // The shift of the nearest matched message before each one (after it, for those
  // before the first).
  std::vector<int> shift(count, 0);
  bool seen = false;
  int last = 0;
  for (size_t id = 0; id < count; ++id) {
    if (matched[id].fate != Fate::New) {
      last = carried[matched[id].from].number - static_cast<int>(id);
      if (!seen) std::fill(shift.begin(), shift.begin() + static_cast<std::ptrdiff_t>(id), last);
      seen = true;
    }
    shift[id] = last;
  }
  for (size_t id = 0; id < count && !oldByNumber.empty(); ++id) {
    if (matched[id].fate != Fate::New) continue;
    const int expected = static_cast<int>(id) + shift[id];
    const auto from = oldByNumber.lower_bound(expected - kNearWindow);
    if (from == oldByNumber.end() || from->first > expected + kNearWindow) continue;
    const std::string shown = ShownText(block, id, mode, cache);
    if (shown.empty()) continue;
    const std::u32string text = CodePoints(shown);
    double bestRatio = 0;
    auto best = oldByNumber.end();
    for (auto it = from; it != oldByNumber.end() && it->first <= expected + kNearWindow; ++it) {
      const double ratio = Similarity(text, CodePoints(carried[it->second].source));
      if (ratio > bestRatio) {
        bestRatio = ratio;
        best = it;
      }
    }
    if (best == oldByNumber.end() || bestRatio < kNearRatio) continue;
    used[best->second] = true;
    matched[id] = {Fate::Fuzzy, best->second};
    oldByNumber.erase(best);
  }
  return matched;
}

struct Counts {
  size_t kept = 0, moved = 0, fuzzy = 0, fresh = 0, obsolete = 0;
};

Counts Count(const std::vector<Matched>& matched, const std::vector<bool>& used) {
  Counts counts;
  for (const Matched& m : matched) {
    switch (m.fate) {
      case Fate::New:
        ++counts.fresh;
        break;
      case Fate::Kept:
        ++counts.kept;
        break;
      case Fate::Moved:
        ++counts.moved;
        break;
      case Fate::Fuzzy:
        ++counts.fuzzy;
        break;
    }
  }
  counts.obsolete = static_cast<size_t>(std::count(used.begin(), used.end(), false));
  return counts;
}

// The display mode a PO header records, as written; empty where it records none.
std::string_view RecordedDisplay(std::string_view header) {
  for (size_t at = 0; at < header.size();) {
    size_t end = header.find('\n', at);
    if (end == std::string_view::npos) end = header.size();
    std::string_view line = header.substr(at, end - at);
    at = end + 1;
    if (!line.starts_with(kOriginDisplayKey) ||
        !line.substr(kOriginDisplayKey.size()).starts_with(':'))
      continue;
    line.remove_prefix(kOriginDisplayKey.size() + 1);
    while (line.starts_with(' ')) line.remove_prefix(1);
    return line;
  }
  return {};
}

Counts UpdatePo(const std::string& oldPath, const std::string& path, const msg::MsgBlockView& block,
                const ExportOrigin& origin, msg::DisplayMode mode, std::ostream& made) {
  std::vector<PoEntry> carried;
  const std::string header = ReadPoEntries(
      oldPath,
      [&](PoEntry& e) {
        if (!e.translation.empty()) carried.push_back(std::move(e));  // else nothing to carry
      },
      [&] { carried.clear(); });
  RequireSameMode(RecordedDisplay(header), oldPath, mode);
  std::vector<bool> used(carried.size(), false);
  const std::vector<Matched> matched = Match(block, mode, carried, used);
  std::vector<const PoEntry*> obsolete;
  for (size_t k = 0; k < carried.size(); ++k) {
    if (!used[k]) obsolete.push_back(&carried[k]);
  }
  const auto fill = [&](size_t id) -> PoFill {
    const Matched& m = matched[id];
    if (m.fate == Fate::New) return {};
    const PoEntry& c = carried[m.from];
    return m.fate == Fate::Fuzzy ? PoFill{&c.translation, true, &c.source}
                                 : PoFill{&c.translation, c.fuzzy, &c.previousSource};
  };
  ExportedBatches batches(block, mode);
  WritePoUpdate(batches, path, fill, obsolete, header, origin, made);
  return Count(matched, used);
}

// A spreadsheet has no fuzzy mark: a near match keeps the text it was made from as
// its source, which the import's check of sources then stops until it is reviewed.
// A row whose text is its source is untranslated. Obsolete rows have no place.
Counts UpdateCsv(const std::string& oldPath, const msg::MsgBlockView& block, msg::DisplayMode mode,
                 std::ostream& made) {
  std::vector<PoEntry> carried;
  for (CsvRow& row : ReadCsvRows(oldPath)) {
    if (row.text == row.source) continue;
    carried.push_back({row.id, std::move(row.source), std::move(row.text), "", false, false});
  }
  std::vector<bool> used(carried.size(), false);
  const std::vector<Matched> matched = Match(block, mode, carried, used);
  ExportedBatches batches(block, mode);
  WriteCsvStart(made);
  for (;;) {
    const std::vector<ExportedMessage>& batch = batches.Next();
    if (batch.empty()) break;
    for (const ExportedMessage& message : batch) {
      const Matched& m = matched[message.id];
      const std::string& text = m.fate != Fate::New ? carried[m.from].translation : message.text;
      const std::string& source = m.fate == Fate::Fuzzy ? carried[m.from].source : message.text;
      WriteCsvRow(static_cast<int>(message.id), text, source, made);
    }
  }
  return Count(matched, used);
}

}  // namespace

int Update(const std::string& oldPath, const std::string& path, const std::string& format,
           const std::string& outPath, std::ostream& out, std::ostream& err,
           msg::DisplayMode mode) {
  const ExchangeFormat chosen = ChooseFormat(format, oldPath);
  if (chosen == ExchangeFormat::Json) {
    throw msg::MsgError(msg::ErrorKind::UpdateNeedsSource, msg::ErrorDetails().Path(oldPath));
  }
  RefuseOutputOverSource(path, outPath);
  // Every refusal comes before anything is written, as in an export.
  const msg::ByteBuffer data = msg::ReadMessageBlock(path);
  const msg::MsgBlockView block = msg::ParseMsgBlockView(data, path);
  if (chosen == ExchangeFormat::Po) RefuseContextSeparators(block, mode);
  // The first text shown loads what the mode shows with, and says so if it cannot,
  // before anything is made.
  if (!block.MsgList.empty()) {
    msg::ConversionCache cache = ToolCache();
    Exported(block, 0, mode, cache);
  }
  ExportOutput output(outPath, out);
  std::ostream made(&output);
  made.exceptions(std::ios::badbit);  // a failed write of the file throws its own failure
  const Counts counts = chosen == ExchangeFormat::Po
                            ? UpdatePo(oldPath, path, block, OriginOf(path, data, mode), mode, made)
                            : UpdateCsv(oldPath, block, mode, made);
  const bool written = output.Finish();
  std::ostream& report = outPath.empty() ? err : out;
  report << "已更新 " << (outPath.empty() ? std::string("标准输出") : outPath) << "：保留 "
         << counts.kept << " 条，移动 " << counts.moved << " 条，模糊 " << counts.fuzzy
         << " 条，新增 " << counts.fresh << " 条，作废 " << counts.obsolete << " 条\n";
  return written && out ? 0 : 1;
}

}  // namespace msgtool
