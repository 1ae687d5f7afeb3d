#pragma once

#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "msgcore/edit/MsgEditor.h"
#include "msgtool/ExportedMessages.h"
#include "msgtool/ReplacementList.h"

// gettext PO files through libgettextpo, gettext's own reader and writer.
namespace msgtool {

// Writes a PO file for translating `messages` of the file `messageFile`: a header
// (UTF-8, Language zh_CN, X-Generator, and `origin`'s fields where given), then one entry per
// message with the message number as msgctxt and as its reference, the text as msgid, an empty
// msgstr, and an extracted comment with the game bytes in hex for a lossy text. Throws WriteFailed
// when the library cannot write.
void WritePo(const std::vector<ExportedMessage>& messages, const std::string& messageFile,
             std::ostream& out, const std::optional<ExportOrigin>& origin = std::nullopt);

// The translations of the PO file at `path`: every entry whose msgstr is not empty,
// not fuzzy, not plural and not obsolete, its msgctxt read as the message number, its
// msgid as its source, with its place among the file's entries; the others are
// counted as skipped. Throws MsgError: CannotRead and NotRegularFile as a read does,
// PoZeroByte, PoInvalid (the first problem the library reports), PoNotUtf8,
// ImportIdInvalid.
ReplacementList ReadPo(const std::string& path);

}  // namespace msgtool
