// The reading mode's conversions, built from the dictionaries that OpenCC loads.
//
// OpenCC's own converter takes about 10 ms for a message of 65,535 bytes and may give a
// phrase another length than it had. So only its configuration and dictionaries are
// used: each step of a configuration's chain becomes a table of what every character
// becomes alone, and the phrases that start with a character where some phrase reads
// otherwise than its characters alone. A text is then read as OpenCC reads it, the
// longest phrase first, but only where a phrase can change anything.
#include <opencc/Config.hpp>
#include <opencc/ConversionChain.hpp>
#include <opencc/Converter.hpp>
#include <opencc/DictGroup.hpp>
#include <opencc/Exception.hpp>
#include <opencc/Lexicon.hpp>

#include <algorithm>
#include <exception>
#include <functional>
#include <string_view>
#include <unordered_map>

#include "msgcore/error/MsgError.h"
#include "msgcore/platform/FileSystem.h"
#include "msgcore/text/ReadingConversion.h"
#include "msgcore/text/ReadingConversionStep.h"
#include "msgcore/text/Utf8.h"

namespace msg {
namespace {

constexpr size_t kBmp = ReadingConversion::Step::kBmp;

std::u32string CodePoints(const std::string& utf8) {
  std::vector<CodePoint> points;
  DecodeUtf8(utf8, points);
  std::u32string out;
  out.reserve(points.size());
  for (const CodePoint& cp : points) out.push_back(static_cast<char32_t>(cp.value));
  return out;
}

// The dictionaries of `dict` in the order a group consults them: the first that holds a
// key gives its value.
void Lexicons(const opencc::DictPtr& dict, std::vector<opencc::LexiconPtr>& out) {
  if (const auto group = std::dynamic_pointer_cast<opencc::DictGroup>(dict)) {
    for (const opencc::DictPtr& inner : group->GetDicts()) Lexicons(inner, out);
  } else {
    out.push_back(dict->GetLexicon());
  }
}

}  // namespace

// The step that `dict` makes.
std::unique_ptr<ReadingConversion::Step> MakeStep(const opencc::DictPtr& dict) {
  auto step = std::make_unique<ReadingConversion::Step>();
  auto& alone = step->alone;
  auto& aloneBeyond = step->aloneBeyond;
  auto& longest = step->longest;
  auto& phrases = step->phrases;
  alone.resize(kBmp);
  longest.assign(kBmp, 0);
  for (size_t c = 0; c < kBmp; ++c) alone[c] = static_cast<char32_t>(c);
  std::vector<opencc::LexiconPtr> lexicons;
  Lexicons(dict, lexicons);
  struct Entry {
    std::u32string key, value;
  };
  std::vector<Entry> multi;
  std::vector<bool> taken(kBmp, false);
  for (const opencc::LexiconPtr& lexicon : lexicons) {
    for (const auto& entry : *lexicon) {
      std::u32string key = CodePoints(entry->Key());
      std::u32string value = CodePoints(entry->GetDefault());
      if (key.size() > 1) {
        multi.push_back({std::move(key), std::move(value)});
        continue;
      }
      // A character that becomes several keeps its place as itself.
      if (key.size() != 1 || value.size() != 1) continue;
      const char32_t c = key[0];
      if (c < kBmp) {
        if (taken[c]) continue;
        taken[c] = true;
        alone[c] = value[0];
      } else {
        aloneBeyond.emplace(c, value[0]);
      }
    }
  }
  const auto readsOtherwise = [&](const Entry& e) {
    if (e.key.size() != e.value.size()) return false;
    for (size_t i = 0; i < e.key.size(); ++i) {
      if (step->Alone(e.key[i]) != e.value[i]) return true;
    }
    return false;
  };
  std::vector<bool> starts(kBmp, false);
  for (const Entry& e : multi) {
    if (e.key[0] < kBmp && readsOtherwise(e)) starts[e.key[0]] = true;
  }
  // Every phrase from such a start, those that read as their characters too: a longer
  // one takes precedence over a shorter one, as in OpenCC. A phrase longer than 255
  // characters is no word.
  for (Entry& e : multi) {
    const char32_t first = e.key[0];
    if (first >= kBmp || !starts[first] || e.key.size() > 255) continue;
    longest[first] = std::max(longest[first], static_cast<uint8_t>(e.key.size()));
    phrases.emplace(std::move(e.key), std::move(e.value));
  }
  return step;
}

namespace {

// The chain of `folder`/`name`. OpenCC opens its files through the C library, which on
// Windows takes names in the ANSI code page: it is given the folder under a name the
// C library opens, and finds the dictionaries beside the configuration. A failure names
// the folder as the user knows it.
std::vector<std::unique_ptr<ReadingConversion::Step>> LoadChain(const std::string& folder,
                                                                const std::string& name) {
  const std::string path = Utf8Path(NativePath(folder) / name);
  opencc::ConverterPtr converter;
  std::string words;
  try {
    converter = opencc::Config().NewFromFile(Utf8Path(NativePath(CLibraryFileName(folder)) / name));
  } catch (const opencc::Exception& e) {
    words = e.what();
  } catch (const std::exception& e) {
    words = e.what();
  }
  if (!converter)
    throw MsgError(ErrorKind::ReadingDataMissing, ErrorDetails().Path(path).Text(words));
  std::vector<std::unique_ptr<ReadingConversion::Step>> steps;
  for (const opencc::ConversionPtr& conversion :
       converter->GetConversionChain()->GetConversions()) {
    steps.push_back(MakeStep(conversion->GetDict()));
  }
  return steps;
}

// The folder the build named; a relative one lies beside the program, as in the Windows
// zip, so that the program reads wherever it is unpacked.
std::string DataFolder() {
  const std::string configured = MSG_OPENCC_DATA_DIR;
  if (NativePath(configured).is_absolute()) return configured;
  return Utf8Path(NativePath(ProgramFolder()) / configured);
}

}  // namespace

ReadingConversion::ReadingConversion(const std::string& folder)
    : toSimplified_(LoadChain(folder, "t2s.json")),
      toTraditional_(LoadChain(folder, "s2tw.json")) {}
ReadingConversion::ReadingConversion() : ReadingConversion(DataFolder()) {}

bool ReadingConversion::Available() { return true; }

}  // namespace msg
