#pragma once

#include <optional>
#include <string>

// The files a translator exchanges with msgtool: gettext PO, CSV for spreadsheets, and
// the JSON that dump prints.
namespace msgtool {

enum class ExchangeFormat {
  Po,    // one entry per message: msgctxt the number, msgid the text, msgstr the translation
  Csv,   // RFC 4180 in UTF-8 with a byte-order mark: id,text[,source]
  Json,  // [{"id": N, "hex": "...", "text": "..."}, ...]
};

// The format that `option` (--format: "po", "csv" or "json") names, or else the
// extension of `path` (.po, .csv, .json, in any case); throws FormatUnknown naming
// `path` when neither does.
ExchangeFormat ChooseFormat(const std::string& option, const std::string& path);

// A message number as an exchange file writes it: decimal digits only, 0 to 65535.
std::optional<int> ParseMessageNumber(const std::string& written);

}  // namespace msgtool
