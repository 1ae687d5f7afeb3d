#pragma once

#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "msgcore/edit/MsgEditor.h"
#include "msgtool/ExportedMessages.h"
#include "msgtool/ReplacementList.h"

// gettext PO files through libgettextpo, gettext's own reader and writer.
namespace msgtool {

// Writes a PO file for translating the messages `batches` gives of the file `messageFile`, a part
// at a time: a header (UTF-8, Language zh_CN, X-Generator, and `origin`'s fields where given),
// then one entry per message with the message number as msgctxt and as its reference, the text as
// msgid, an empty msgstr, and an extracted comment with the game bytes in hex for a lossy text.
// Throws WriteFailed when the library cannot write, PoCannotHold for a text with U+0004 (a caller
// that must write nothing then checks first: RefuseContextSeparators).
void WritePo(ExportedBatches& batches, const std::string& messageFile, std::ostream& out,
             const std::optional<ExportOrigin>& origin = std::nullopt);

// Throws PoCannotHold, as WritePo would, where a message of `block` shown in `mode` holds
// U+0004; only the messages whose bytes hold 04 are shown, the only ones that can.
void RefuseContextSeparators(const msg::MsgBlockView& block, msg::DisplayMode mode);

// The translations of the PO file at `path`: every entry whose msgstr is not empty,
// not fuzzy, not plural and not obsolete, its msgctxt read as the message number, its
// msgid as its source, with its place among the file's entries; the others are
// counted as skipped. Throws MsgError: CannotRead and NotRegularFile as a read does,
// PoZeroByte, PoInvalid (the first problem the library reports), PoNotUtf8,
// ImportIdInvalid.
ReplacementList ReadPo(const std::string& path);

// An entry of a PO file as a translator left it.
struct PoEntry {
  int number = 0;  // its msgctxt, or else its one "#: N" reference
  std::string source;
  std::string translation;
  std::string previousSource;  // "#| msgid", where the entry says what it was made from
  bool fuzzy = false;
  bool obsolete = false;
};

struct PoCatalog {
  std::string header;            // the header entry's msgstr
  std::vector<PoEntry> entries;  // every entry but the header and plural ones, in order
};

// Every entry of the PO file at `path`, translated or not. Throws as ReadPo does.
PoCatalog ReadPoCatalog(const std::string& path);

// The same a part of the file at a time: `each` is given every entry in order (valid
// for the call only), and the header entry's msgstr is returned. An entry the library
// can tell of only by reading the whole file (one defined twice, far apart) makes the
// file be read again whole, after a call of `restart`: the caller drops what it was
// given. Throws as ReadPo does, and only once the whole file has been read.
std::string ReadPoEntries(const std::string& path, const std::function<void(PoEntry&)>& each,
                          const std::function<void()>& restart);

// What an update puts into an exported entry: no translation, or an empty one, leaves
// it as export writes it. The strings are the caller's.
struct PoFill {
  const std::string* translation = nullptr;
  bool fuzzy = false;
  const std::string* previousSource = nullptr;
};

// The PO that WritePo writes for the messages `batches` gives, with `fill(id)` in the
// entry of message `id`, then `obsolete` as obsolete ("#~") entries. The header is the
// export's, with the translator's own fields (Last-Translator, Language-Team,
// Language, PO-Revision-Date, Plural-Forms) taken from `oldHeader` where it has them.
void WritePoUpdate(ExportedBatches& batches, const std::string& messageFile,
                   const std::function<PoFill(size_t id)>& fill,
                   const std::vector<const PoEntry*>& obsolete, const std::string& oldHeader,
                   const ExportOrigin& origin, std::ostream& out);

}  // namespace msgtool
