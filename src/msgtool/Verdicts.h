#pragma once

#include <string>
#include <vector>

#include "msgcore/error/MsgError.h"
#include "msgcore/format/MsgBlock.h"
#include "msgcore/text/DisplayMode.h"
#include "msgtool/ReplacementList.h"

// The verdicts of an import on each of its entries, all of them rather than the first:
// for msgtool check, and for import's list when it refuses.
namespace msgtool {

struct Verdicts {
  std::vector<msg::MsgError> refusals;  // ImportEntryRefused each, then one SourceMismatch
  std::vector<msg::MsgError> warnings;  // StoredAsOther, ControlCharacter
};

// What importing `replacements` (read from `inPath`) into `block` (of the file at
// `path`) in `mode` would refuse and warn of; sources are checked with `checkSources`.
Verdicts AllVerdicts(const msg::MsgBlockView& block, const std::string& path,
                     const ReplacementList& replacements, const std::string& inPath,
                     msg::DisplayMode mode, bool checkSources);

// The replacements of `inPath` in `format` (ExchangeFormat.h), read whole.
ReplacementList ReadReplacements(const std::string& format, const std::string& inPath);

}  // namespace msgtool
