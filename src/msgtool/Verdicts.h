#pragma once

#include <functional>
#include <string>
#include <vector>

#include "msgcore/edit/MsgEditor.h"
#include "msgcore/error/MsgError.h"
#include "msgcore/format/MsgBlock.h"
#include "msgcore/text/DisplayMode.h"
#include "msgtool/ExchangeFormat.h"
#include "msgtool/ReplacementList.h"

// The verdicts of an import on each of its entries, all of them rather than the first:
// for msgtool check, and for import's list when it refuses.
namespace msgtool {

// Gives `say` what importing the replacements `next` gives (read from `inPath`) into
// `block` (of the file at `path`) in `mode` would refuse and warn of, entry by entry
// as they come: an entry's refusal (ImportEntryRefused, `refused` true) or its
// warnings (StoredAsOther, ControlCharacter), and after the last entry one
// SourceMismatch of every source that differs, where any does; sources are checked
// with `checkSources`.
void EachVerdict(const msg::MsgBlockView& block, const std::string& path,
                 const msg::NextReplacement& next, const std::string& inPath, msg::DisplayMode mode,
                 bool checkSources,
                 const std::function<void(msg::MsgError&& verdict, bool refused)>& say);

// The replacements of `inPath` in `format` (ExchangeFormat.h), read whole.
ReplacementList ReadReplacements(const std::string& format, const std::string& inPath);

// Whether an import file in `format` at `inPath` is read a piece at a time: JSON from a
// regular file. A pipe, and the other formats, whose libraries read whole files, are
// read whole.
bool ReadAsStream(ExchangeFormat format, const std::string& inPath);

}  // namespace msgtool
