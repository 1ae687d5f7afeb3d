// The reading mode's conversions, built from the dictionaries that OpenCC loads.
//
// OpenCC's own converter takes about 10 ms for a message of 65,535 bytes and may give a
// phrase another length than it had. So only its configuration and dictionaries are
// used: each step of a configuration's chain becomes a table of what every character
// becomes alone, and the phrases that start with a character where some phrase reads
// otherwise than its characters alone. A text is then read as OpenCC reads it, the
// longest phrase first, but only where a phrase can change anything.
#include <opencc/Exception.hpp>
#include <opencc/Lexicon.hpp>
#include <opencc/MarisaDict.hpp>
#include <opencc/TextDict.hpp>

#include <algorithm>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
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

}  // namespace

// The step that a conversion's dictionaries make, in the order a group consults them:
// the first that holds a key gives its value.
std::unique_ptr<ReadingConversion::Step> MakeStep(const std::vector<opencc::LexiconPtr>& lexicons) {
  auto step = std::make_unique<ReadingConversion::Step>();
  auto& alone = step->alone;
  auto& aloneBeyond = step->aloneBeyond;
  auto& longest = step->longest;
  auto& phrases = step->phrases;
  alone.resize(kBmp);
  longest.assign(kBmp, 0);
  for (size_t c = 0; c < kBmp; ++c) alone[c] = static_cast<char32_t>(c);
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
  // From 4,096 bits to 4 Mi bits, about sixteen for each phrase.
  unsigned bits = 12;
  while (bits < 22 && (size_t{1} << bits) < 16 * phrases.size()) ++bits;
  step->pairShift = 32 - bits;
  step->pairs.assign((size_t{1} << bits) / 64, 0);
  for (const auto& [key, value] : phrases) {
    const size_t bit = ReadingConversion::PairHash(key[0], key[1]) >> step->pairShift;
    step->pairs[bit / 64] |= uint64_t{1} << (bit % 64);
  }
  return step;
}

namespace {

// OpenCC's own loader looks for a dictionary in the working folder before the
// configuration's: a stray file of that name where the user runs the program would be
// read instead. So the configuration is read here and each dictionary opened from the
// data folder by its full name. OpenCC reads a dictionary through the C library, which
// on Windows takes names in the ANSI code page: the file is opened under a name the C
// library opens, and failures name it as the user knows it.
opencc::DictPtr LoadDictionary(const std::string& folder, const OpenCcDictionary& dictionary) {
  const std::string path = Utf8Path(NativePath(folder) / NativePath(dictionary.file));
  std::string words;
  opencc::DictPtr dict;
  FILE* const file = std::fopen(CLibraryFileName(path).c_str(), "rb");
  if (file == nullptr) {
    words = "cannot open it";
  } else {
    try {
      if (dictionary.type == "ocd2") {
        dict = opencc::MarisaDict::NewFromFile(file);
      } else if (dictionary.type == "text") {
        dict = opencc::TextDict::NewFromFile(file);
      } else {
        words = "a dictionary of type " + dictionary.type;
      }
    } catch (const opencc::Exception& e) {
      words = e.what();
    } catch (const std::exception& e) {
      words = e.what();
    }
    std::fclose(file);
  }
  if (!dict) throw MsgError(ErrorKind::ReadingDataMissing, ErrorDetails().Path(path).Text(words));
  return dict;
}

// The folder the build named; a relative one lies beside the program, as in the Windows
// zip, so that the program reads wherever it is unpacked.
std::string DataFolder() {
  const std::string configured = MSG_OPENCC_DATA_DIR;
  if (NativePath(configured).is_absolute()) return configured;
  return Utf8Path(NativePath(ProgramFolder()) / configured);
}

}  // namespace

std::unique_ptr<ReadingConversion::Direction> ReadDirection(const std::string& folder,
                                                            const std::string& name) {
  auto direction = std::make_unique<ReadingConversion::Direction>();
  direction->folder = folder;
  direction->configuration = Utf8Path(NativePath(folder) / name);
  std::string words;
  std::ifstream in(NativePath(direction->configuration), std::ios::binary);
  std::string json;
  if (in) json.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  if (!in.is_open()) {
    words = "cannot open it";
  } else if (in.bad()) {
    words = "cannot read it";
  } else if (ReadOpenCcChain(json, direction->chain, words)) {
    // Each dictionary must be there now: a folder that lacks one is refused at once.
    for (const OpenCcConversion& conversion : direction->chain) {
      for (const OpenCcDictionary& dictionary : conversion) {
        const std::string path = Utf8Path(NativePath(folder) / NativePath(dictionary.file));
        std::error_code error;
        if (!std::filesystem::is_regular_file(NativePath(path), error)) {
          throw MsgError(ErrorKind::ReadingDataMissing,
                         ErrorDetails().Path(path).Text("no such dictionary"));
        }
      }
    }
    return direction;
  }
  throw MsgError(ErrorKind::ReadingDataMissing,
                 ErrorDetails().Path(direction->configuration).Text(words));
}

std::vector<std::unique_ptr<ReadingConversion::Step>> LoadSteps(
    const ReadingConversion::Direction& direction) {
  std::vector<std::unique_ptr<ReadingConversion::Step>> steps;
  for (const OpenCcConversion& conversion : direction.chain) {
    std::vector<opencc::LexiconPtr> lexicons;
    for (const OpenCcDictionary& dictionary : conversion) {
      lexicons.push_back(LoadDictionary(direction.folder, dictionary)->GetLexicon());
    }
    steps.push_back(MakeStep(lexicons));
  }
  return steps;
}

ReadingConversion::ReadingConversion(const std::string& folder)
    : toSimplified_(ReadDirection(folder, "t2s.json")),
      toTraditional_(ReadDirection(folder, "s2tw.json")) {}
ReadingConversion::ReadingConversion() : ReadingConversion(DataFolder()) {}

bool ReadingConversion::Available() { return true; }

}  // namespace msg
