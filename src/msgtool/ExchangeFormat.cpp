/*
 * Picks a file's exchange format by one case-blind name lookup, tried on the option and then on
 * the path's extension, and parses message numbers strictly.
 */
#include "msgtool/ExchangeFormat.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "msgcore/error/MsgError.h"
#include "msgcore/format/MsgBlock.h"
#include "msgtool/PathName.h"

namespace msgtool {
namespace {

std::optional<ExchangeFormat> Named(std::string name) {
  // Taken as unsigned char because tolower is undefined for a negative char.
  std::transform(name.begin(), name.end(), name.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (name == "po") return ExchangeFormat::Po;
  if (name == "csv") return ExchangeFormat::Csv;
  if (name == "json") return ExchangeFormat::Json;
  return std::nullopt;
}

}  // namespace

ExchangeFormat ChooseFormat(const std::string& option, const std::string& path) {
  if (auto named = Named(option)) return *named;
  const std::string extension = Utf8Of(PathOf(path).extension());
  if (!extension.empty()) {
    // The extension keeps its dot, dropped here: ".CSV" is looked up as "CSV".
    if (auto named = Named(extension.substr(1))) return *named;
  }
  throw msg::MsgError(msg::ErrorKind::FormatUnknown, msg::ErrorDetails().Path(path));
}

std::optional<int> ParseMessageNumber(const std::string& written) {
  // Five digits reach 99999 at most, so value cannot overflow; leading zeros count, so "00012"
  // gives 12 and "000012" nothing.
  if (written.empty() || written.size() > 5) return std::nullopt;
  int value = 0;
  for (char c : written) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  if (value > static_cast<int>(msg::kMaxMessages)) return std::nullopt;
  return value;
}

}  // namespace msgtool
