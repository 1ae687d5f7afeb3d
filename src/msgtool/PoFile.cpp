#include "msgtool/PoFile.h"

#include <gettext-po.h>

#include <algorithm>
#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <functional>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <unordered_set>
#include <utility>

#include "msgcore/error/MsgError.h"
#include "msgcore/platform/ReadOnlyFile.h"
#include "msgtool/ExchangeFormat.h"
#include "msgtool/ExchangeText.h"
#include "msgtool/PathName.h"
#include "msgtool/ToolPlatform.h"
#include "msgtool/ToolReading.h"

namespace msgtool {
namespace {

using msg::ErrorDetails;
using msg::ErrorKind;
using msg::MsgError;

// libgettextpo reports problems to plain functions without a context pointer, so the
// first error of the call in progress is kept here (msgtool runs one call at a time).
// A fatal error must not return into the library: it jumps back to the caller, which
// then reports what was kept.
struct Problem {
  bool seen = false;
  size_t line = 0;
  std::string text;
};
Problem gProblem;
std::jmp_buf gFatal;

void Keep(int severity, const char* filename, size_t lineno, const char* text) {
  if (severity == PO_SEVERITY_WARNING || gProblem.seen) return;
  gProblem.seen = true;
  gProblem.line = filename != nullptr && lineno != static_cast<size_t>(-1) ? lineno : 0;
  gProblem.text = text != nullptr ? text : "";
  const size_t end = gProblem.text.find('\n');
  if (end != std::string::npos) gProblem.text.resize(end);
}

void XError(int severity, po_message_t, const char* filename, size_t lineno, size_t, int,
            const char* text) {
  Keep(severity, filename, lineno, text);
  if (severity == PO_SEVERITY_FATAL_ERROR) std::longjmp(gFatal, 1);
}

void XError2(int severity, po_message_t, const char* filename, size_t lineno, size_t, int,
             const char* text, po_message_t, const char*, size_t, size_t, int, const char*) {
  Keep(severity, filename, lineno, text);
  if (severity == PO_SEVERITY_FATAL_ERROR) std::longjmp(gFatal, 1);
}

const po_xerror_handler kHandler{XError, XError2};

// The library's calls, each returning null after a fatal error. No C++ object lives
// in these frames, so the jump skips no destructor.
po_file_t ReadOrNull(const char* path) {
  if (setjmp(gFatal) != 0) return nullptr;
  return po_file_read(path, &kHandler);
}
po_file_t WriteOrNull(po_file_t file, const char* path) {
  if (setjmp(gFatal) != 0) return nullptr;
  return po_file_write(file, path, &kHandler);
}

struct FileFree {
  void operator()(po_file_t file) const { po_file_free(file); }
};
using PoFile = std::unique_ptr<std::remove_pointer_t<po_file_t>, FileFree>;
struct IteratorFree {
  void operator()(po_message_iterator_t it) const { po_message_iterator_free(it); }
};
using PoIterator = std::unique_ptr<std::remove_pointer_t<po_message_iterator_t>, IteratorFree>;

std::string Now() {
  const std::time_t now = std::time(nullptr);
  const std::tm utc = UtcTime(now);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M+0000", &utc);
  return text;
}

std::string Header(const std::string& messageFile) {
  const std::string now = Now();
  return "Project-Id-Version: " + Utf8Of(PathOf(messageFile).filename()) +
         "\n"
         "POT-Creation-Date: " +
         now +
         "\n"
         "PO-Revision-Date: " +
         now +
         "\n"
         "Last-Translator: \n"
         "Language-Team: \n"
         "Language: zh_CN\n"
         "MIME-Version: 1.0\n"
         "Content-Type: text/plain; charset=UTF-8\n"
         "Content-Transfer-Encoding: 8bit\n"
         "X-Generator: msgtool " MSG_VERSION "\n";
}

// The header lines that record `origin`, after the others.
std::string OriginFields(const std::optional<ExportOrigin>& origin) {
  if (!origin) return {};
  std::string fields;
  for (const auto& [key, value] : {std::pair{kOriginFileKey, origin->file},
                                   std::pair{kOriginMessagesKey, std::to_string(origin->messages)},
                                   std::pair{kOriginHashKey, origin->blockHash},
                                   std::pair{kOriginDisplayKey, origin->display}}) {
    fields.append(key).append(": ").append(value).append("\n");
  }
  return fields;
}

using CString = std::unique_ptr<char, decltype(&std::free)>;

// The header entry's text, or null. The caller frees it: it is a copy of the entry's,
// though the library declares it const.
CString DomainHeader(po_file_t file) {
  return CString(const_cast<char*>(po_file_domain_header(file, nullptr)), &std::free);
}

// The origin the header records, if it records one.
std::optional<ExportOrigin> OriginOf(po_file_t file) {
  const CString header = DomainHeader(file);
  if (!header) return std::nullopt;
  std::optional<ExportOrigin> origin;
  for (const std::string_view key :
       {kOriginFileKey, kOriginMessagesKey, kOriginHashKey, kOriginDisplayKey}) {
    std::unique_ptr<char, decltype(&std::free)> value(
        po_header_field(header.get(), std::string(key).c_str()), &std::free);
    if (!value) continue;
    if (!origin) origin.emplace();
    SetOriginField(*origin, key, value.get());
  }
  return origin;
}

// The header's charset, or an empty string when it names none.
std::string Charset(po_file_t file) {
  const CString header = DomainHeader(file);
  if (!header) return {};
  std::unique_ptr<char, decltype(&std::free)> type(po_header_field(header.get(), "Content-Type"),
                                                   &std::free);
  if (!type) return {};
  const std::string value = type.get();
  const size_t at = value.find("charset=");
  if (at == std::string::npos) return {};
  std::string charset = value.substr(at + 8);
  charset.resize(charset.find_first_of(" ;\t") == std::string::npos
                     ? charset.size()
                     : charset.find_first_of(" ;\t"));
  return charset;
}

bool IsUtf8(std::string charset) {
  for (char& c : charset) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return charset.empty() || charset == "utf-8" || charset == "utf8";
}

// libgettextpo would write U+0004 as it stands, and no PO reader takes it back: it
// separates msgctxt from msgid. Such a text is refused before anything is written.
void RefuseContextSeparator(const ExportedMessage& m) {
  const size_t at = m.text.find('\x04');
  if (at == std::string::npos) return;
  size_t position = 1;
  for (size_t i = 0; i < at; ++i)
    position += (static_cast<unsigned char>(m.text[i]) & 0xC0) != 0x80;
  throw MsgError(ErrorKind::PoCannotHold,
                 ErrorDetails().Number(static_cast<int64_t>(m.id)).Position(position));
}

// What po_file_write writes for `file`.
std::string WrittenByLibrary(po_file_t file) {
  return WrittenToNamedFile(
      [&](const char* name) { return WriteOrNull(file, name) != nullptr && !gProblem.seen; });
}

// The library reads each string up to a zero byte and drops the rest without a word,
// so a file holding one is refused before the library reads it. `lines` is how many
// line breaks came before `content`.
void RefuseZeroByte(const std::string& path, std::string_view content, size_t lines = 0) {
  const size_t zero = content.find('\0');
  if (zero == std::string_view::npos) return;
  const auto line =
      lines +
      static_cast<size_t>(
          std::count(content.begin(), content.begin() + static_cast<std::ptrdiff_t>(zero), '\n')) +
      1;
  throw MsgError(ErrorKind::PoZeroByte, ErrorDetails().Path(path).Line(line));
}

// Whether entry `m` gives no text to import, counted in `skipped` by why.
bool Skipped(po_message_t m, SkippedEntries& skipped) {
  if (po_message_is_obsolete(m)) {
    ++skipped.obsolete;
  } else if (po_message_is_fuzzy(m)) {
    ++skipped.fuzzy;
  } else if (po_message_msgid_plural(m) != nullptr) {
    ++skipped.plural;  // no message of ours has plurals
  } else if (*po_message_msgstr(m) == '\0') {
    ++skipped.empty;
  } else {
    return false;
  }
  return true;
}

po_message_t HeaderEntry(const std::string& text) {
  po_message_t header = po_message_create();
  po_message_set_msgid(header, "");
  po_message_set_msgstr(header, text.c_str());
  return header;
}

// The entry export writes for `m`, its msgstr empty.
po_message_t ExportEntry(const ExportedMessage& m) {
  RefuseContextSeparator(m);
  const std::string id = std::to_string(m.id);
  po_message_t entry = po_message_create();
  po_message_set_msgctxt(entry, id.c_str());
  po_message_set_msgid(entry, m.text.c_str());
  po_message_set_msgstr(entry, "");
  // A reference of its own for each entry: tools that drop msgctxt (po2csv,
  // csv2po) match entries by reference.
  po_message_add_filepos(entry, id.c_str(), static_cast<size_t>(-1));
  if (m.lossy) po_message_set_extracted_comments(entry, ("hex: " + Hex(m.game) + "\n").c_str());
  return entry;
}

// The whole of the file at `path`.
std::string ContentOf(const std::string& path) {
  msg::ReadOnlyFile readable(path);
  const std::vector<uint8_t> bytes = readable.ReadAll();
  return std::string(bytes.begin(), bytes.end());
}

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
// The pieces a PO file is looked through and read in.
constexpr size_t kPiece = size_t{256} << 10;

// Refuses the file at `path` where it is UTF-16 or holds a zero byte, looking through
// it a piece at a time; returns whether it starts with a byte-order mark. The library
// gives no reason for a file it cannot open: the core's read does.
bool ScanPo(const std::string& path) {
  bool marked = false;
  msg::ReadOnlyFile readable(path);
  std::string piece;
  size_t lines = 0;
  for (uint64_t offset = 0; offset < readable.size(); offset += piece.size()) {
    piece.resize(static_cast<size_t>(std::min<uint64_t>(kPiece, readable.size() - offset)));
    readable.ReadAt(offset, reinterpret_cast<uint8_t*>(piece.data()), piece.size());
    if (offset == 0) {
      if (const std::string utf16 = Utf16Form(piece); !utf16.empty()) {
        throw MsgError(ErrorKind::PoNotUtf8, ErrorDetails().Path(path).Text(utf16));
      }
      marked = piece.starts_with(kByteOrderMark);
    }
    RefuseZeroByte(path, piece, lines);
    lines += static_cast<size_t>(std::count(piece.begin(), piece.end(), '\n'));
  }
  return marked;
}

// `content`, after `before`, as the library reads it, from a file made for the read;
// null, with the problem kept, where it cannot.
PoFile ReadContent(std::string_view content, std::string_view before = {}) {
  PoFile file;
  WrittenToNamedFile([&](const char* name) {
    std::FILE* copy = std::fopen(name, "wb");
    if (copy == nullptr) return false;
    const bool written = std::fwrite(before.data(), 1, before.size(), copy) == before.size() &&
                         std::fwrite(content.data(), 1, content.size(), copy) == content.size();
    if (std::fclose(copy) != 0 || !written) return false;
    file.reset(ReadOrNull(name));
    return true;
  });
  return file;
}

// The refusal of the PO file at `path` whose line `line` the library could not read.
MsgError Invalid(const std::string& path, size_t line, bool marked) {
  std::string content = ContentOf(path);
  if (marked) content.erase(0, kByteOrderMark.size());
  return MsgError(ErrorKind::PoInvalid,
                  ErrorDetails().Path(path).Line(line).Text(ShownLine(content, line)));
}

MsgError NotUtf8(const std::string& path, const std::string& charset) {
  return MsgError(ErrorKind::PoNotUtf8, ErrorDetails().Path(path).Text(charset));
}

// The PO file at `path` as the library reads it, refused unless it is UTF-8. The
// library takes no byte-order mark (Notepad writes one): a file with one is read from
// a copy without it, whose lines are the same.
PoFile OpenPo(const std::string& path) {
  const bool marked = ScanPo(path);
  gProblem = {};
  PoFile file;
  if (marked) {
    file = ReadContent(std::string_view(ContentOf(path)).substr(kByteOrderMark.size()));
  } else {
    file.reset(ReadOrNull(CLibraryPath(path).c_str()));
  }
  if (!file || gProblem.seen) throw Invalid(path, gProblem.line, marked);
  if (const std::string charset = Charset(file.get()); !IsUtf8(charset)) {
    throw NotUtf8(path, charset);
  }
  return file;
}

// Whether the line of `text` that starts at `line` (past its first) starts an entry (a
// comment, msgctxt or msgid) after a blank line: a place where the file may be cut so
// that the library reads each side alone.
bool StartsEntryAfterBlank(std::string_view text, size_t line) {
  const std::string_view next = text.substr(line);
  if (!next.starts_with('#') && !next.starts_with("msgctxt") && !next.starts_with("msgid ") &&
      !next.starts_with("msgid\"")) {
    return false;
  }
  const size_t at = line - 1;  // the line break before it
  if (at == 0) return false;
  const size_t before = text.rfind('\n', at - 1);
  const size_t from = before == std::string_view::npos ? 0 : before + 1;
  return text.substr(from, at - from).find_first_not_of(" \t\r") == std::string_view::npos;
}

// The last such place in `text`, whole lines of a PO file; 0 where there is none.
size_t LastEntryStart(std::string_view text) {
  for (size_t end = text.size(); end > 0;) {
    const size_t at = text.rfind('\n', end - 1);
    if (at == std::string_view::npos || at == 0) return 0;
    if (StartsEntryAfterBlank(text, at + 1)) return at + 1;
    end = at;
  }
  return 0;
}

// The first such place in `text` past its first msgstr: where its first entry ends (its
// comments may stand apart from it); its size where none is.
size_t SecondEntryStart(std::string_view text) {
  const size_t msgstr = text.find("msgstr");
  if (msgstr == std::string_view::npos) return text.size();
  for (size_t at = text.find('\n', msgstr); at != std::string_view::npos;
       at = text.find('\n', at + 1)) {
    if (StartsEntryAfterBlank(text, at + 1)) return at + 1;
  }
  return text.size();
}

// The number an entry is for: its msgctxt as export writes it; an entry whose msgctxt
// a converter dropped (po2csv and csv2po, some editors) keeps its one "#: N"
// reference. `written` is what was read.
std::optional<int> EntryNumber(po_message_t m, std::string& written) {
  if (const char* context = po_message_msgctxt(m)) {
    written = context;
    return ParseMessageNumber(written);
  }
  written.clear();
  po_filepos_t only = po_message_filepos(m, 0);
  if (only == nullptr || po_message_filepos(m, 1) != nullptr) return std::nullopt;
  const std::optional<int> number = ParseMessageNumber(po_filepos_file(only));
  if (number) written = po_filepos_file(only);
  return number;
}

bool IsHeader(po_message_t m) {
  return po_message_msgctxt(m) == nullptr && *po_message_msgid(m) == '\0';
}

// `fresh` with the fields a translator fills in taken from `old`.
std::string KeptFields(std::string fresh, const std::string& old) {
  for (const char* field :
       {"Last-Translator", "Language-Team", "Language", "PO-Revision-Date", "Plural-Forms"}) {
    std::unique_ptr<char, decltype(&std::free)> value(po_header_field(old.c_str(), field),
                                                      &std::free);
    if (!value) continue;
    std::unique_ptr<char, decltype(&std::free)> set(
        po_header_set_field(fresh.c_str(), field, value.get()), &std::free);
    fresh = set.get();
  }
  return fresh;
}

// Writes a PO file to `out` a part at a time: the library writes a whole file only,
// and holds every entry of it, so each part of about kPartBytes of text is written as
// a file of its own, the header and that part's entries. What follows the header in
// each goes out; the library prints each entry by itself, after a blank line, so the
// parts side by side are what one file of all the entries would print.
class PoWriter {
 public:
  PoWriter(std::string header, std::ostream& out) : header_(std::move(header)), out_(out) {
    Start();
    headerBytes_ = WrittenByLibrary(file_.get());
  }

  // Takes `entry` into the file, `bytes` its texts' size.
  void Add(po_message_t entry, size_t bytes) {
    po_message_insert(it_.get(), entry);
    bytes_ += bytes;
    if (bytes_ >= kPartBytes) Flush();
  }

  void Finish() {
    if (!written_ || bytes_ != 0) Flush();
  }

 private:
  static constexpr size_t kPartBytes = size_t{1} << 20;

  void Start() {
    it_.reset();
    file_.reset(po_file_create());
    it_.reset(po_message_iterator(file_.get(), nullptr));
    po_message_insert(it_.get(), HeaderEntry(header_));
    bytes_ = 0;
  }

  void Flush() {
    it_.reset();
    gProblem = {};
    const std::string bytes = WrittenByLibrary(file_.get());
    // The header prints as it did alone, or the parts would not join.
    if (bytes.compare(0, headerBytes_.size(), headerBytes_) != 0) {
      throw std::logic_error("a PO part does not start with the header");
    }
    const size_t from = written_ ? headerBytes_.size() : 0;
    out_.write(bytes.data() + from, static_cast<std::streamsize>(bytes.size() - from));
    written_ = true;
    Start();
  }

  std::string header_;
  std::ostream& out_;
  PoFile file_;
  PoIterator it_;
  std::string headerBytes_;  // what the library prints of the header alone
  size_t bytes_ = 0;
  bool written_ = false;
};

// The key the library tells entries apart by: msgctxt (or none) and msgid.
uint64_t EntryKey(po_message_t m, std::string& key) {
  const char* context = po_message_msgctxt(m);
  key.clear();
  key.push_back(context != nullptr ? '1' : '0');
  if (context != nullptr) key.append(context).push_back('\x04');
  key.append(po_message_msgid(m));
  return std::hash<std::string>{}(key);
}

// Gives `each` every entry of the PO file at `path` in order, the header entry among
// them, and `first` the file the library read its first entries into (for the header's
// fields). The library holds every entry of what it reads, and a copy of every msgid
// for its index: about twice the file. So the file goes to the library in parts of
// whole entries, each after the header so that it is read as UTF-8, and each part is
// given out and freed before the next: the caller holds the texts once.
//
// The library refuses an entry defined twice, but only within what it reads at once.
// Where an entry's key shows again in a later part (or two keys share a hash), the
// caller's `restart` drops what it was given and the file is read whole, so that the
// library says what it says of the whole file. Without `restart` the keys are not
// looked at: import's read has always taken such a file part by part, and its
// refusal of the id given twice is what import and check say of it.
void ReadEachEntry(const std::string& path, const std::function<void(po_file_t)>& first,
                   const std::function<void(po_message_t)>& each,
                   const std::function<void()>& restart) {
  constexpr size_t kPartBytes = size_t{2} << 20;
  const bool marked = ScanPo(path);
  msg::ReadOnlyFile file(path);
  std::string header;      // the header entry's lines as the file has them, a blank line
  size_t headerLines = 0;  // its lines
  size_t partLine = 1;     // the file's line where the part starts
  std::string held;        // read and not yet given to the library
  std::unordered_set<uint64_t> keys;
  std::string key;
  bool isFirst = true;
  bool repeated = false;
  for (uint64_t offset = 0; !repeated && (offset < file.size() || !held.empty());) {
    if (offset < file.size()) {
      const auto n = static_cast<size_t>(std::min<uint64_t>(kPiece, file.size() - offset));
      const size_t have = held.size();
      held.resize(have + n);
      file.ReadAt(offset, reinterpret_cast<uint8_t*>(held.data() + have), n);
      offset += n;
    }
    const bool last = offset == file.size();
    if (!last && held.size() < kPartBytes) continue;
    const size_t cut = last ? held.size() : LastEntryStart(held);
    if (cut == 0) continue;  // no place to cut yet: read on
    std::string_view part = std::string_view(held).substr(0, cut);
    if (isFirst && marked) part.remove_prefix(kByteOrderMark.size());
    gProblem = {};
    const PoFile read = ReadContent(part, isFirst ? std::string_view() : header);
    if (!read || gProblem.seen) {
      // The header before a later part takes its first lines.
      const size_t n = gProblem.line;
      const size_t line = n == 0 || isFirst ? n : partLine + n - std::min(n - 1, headerLines) - 1;
      throw Invalid(path, line, marked);
    }
    PoIterator it(po_message_iterator(read.get(), nullptr));
    if (isFirst) {
      first(read.get());
      // The header entry's own lines go before each later part: they read as they did
      // here, whatever they hold.
      PoIterator firstEntry(po_message_iterator(read.get(), nullptr));
      const po_message_t m = po_next_message(firstEntry.get());
      if (m != nullptr && IsHeader(m) && !po_message_is_obsolete(m)) {
        header = std::string(part.substr(0, SecondEntryStart(part))) + "\n";
        headerLines = static_cast<size_t>(std::count(header.begin(), header.end(), '\n'));
      }
    } else if (!header.empty()) {
      po_next_message(it.get());  // the header's copy
    }
    while (po_message_t m = po_next_message(it.get())) {
      if (restart && !IsHeader(m) && !keys.insert(EntryKey(m, key)).second) {
        repeated = true;
        break;
      }
      each(m);
    }
    isFirst = false;
    partLine += static_cast<size_t>(std::count(part.begin(), part.end(), '\n'));
    held.erase(0, cut);
  }
  if (!repeated) return;
  restart();
  const PoFile whole = OpenPo(path);
  first(whole.get());
  PoIterator it(po_message_iterator(whole.get(), nullptr));
  while (po_message_t m = po_next_message(it.get())) each(m);
}

}  // namespace

void RefuseContextSeparators(const msg::MsgBlockView& block, msg::DisplayMode mode) {
  // A control character shows only as its own byte: a two-byte code never shows as one.
  // Only a message that holds the byte is shown, so the reading data loads only then.
  msg::ConversionCache cache = ToolCache();
  for (size_t id = 0; id < block.MsgList.size(); ++id) {
    if (block.MsgList[id].find('\x04') == std::string_view::npos) continue;
    RefuseContextSeparator(Exported(block, id, mode, cache));
  }
}

void WritePo(ExportedBatches& batches, const std::string& messageFile, std::ostream& out,
             const std::optional<ExportOrigin>& origin) {
  PoWriter writer(Header(messageFile) + OriginFields(origin), out);
  for (;;) {
    const std::vector<ExportedMessage>& batch = batches.Next();
    if (batch.empty()) break;
    // Nothing goes out for a batch with a text that a PO cannot hold, and no batch
    // before it either: the refusal comes before the first write.
    for (const ExportedMessage& m : batch) writer.Add(ExportEntry(m), m.text.size());
  }
  writer.Finish();
}

ReplacementList ReadPo(const std::string& path) {
  ReplacementList entries;
  std::optional<MsgError> charsetRefusal;
  std::optional<MsgError> entryRefusal;
  size_t place = 0;
  std::string written;
  const auto first = [&](po_file_t read) {
    if (const std::string charset = Charset(read); !IsUtf8(charset)) {
      charsetRefusal = NotUtf8(path, charset);
    }
    entries.origin = OriginOf(read);
  };
  const auto each = [&](po_message_t m) {
    if (IsHeader(m)) return;
    ++place;
    if (Skipped(m, entries.skipped) || entryRefusal) return;
    const std::optional<int> id = EntryNumber(m, written);
    if (!id) {
      entryRefusal = MsgError(ErrorKind::ImportIdInvalid,
                              ErrorDetails().Path(path).Position(place).Text(written));
      return;
    }
    msg::TextReplacement& entry = entries.items.emplace_back();
    entry.id = *id;
    entry.text = entries.Keep(po_message_msgstr(m));
    entry.entry = place;
    // The msgid is the text the entry was made from: the import checks it.
    entry.source = entries.Keep(po_message_msgid(m));
    entry.hasSource = true;
  };
  ReadEachEntry(path, first, each, {});
  if (charsetRefusal) throw *charsetRefusal;
  if (entryRefusal) throw *entryRefusal;
  return entries;
}

std::string ReadPoEntries(const std::string& path, const std::function<void(PoEntry&)>& each,
                          const std::function<void()>& restart) {
  std::string header;
  std::optional<MsgError> charsetRefusal;
  std::optional<MsgError> entryRefusal;
  size_t place = 0;
  std::string written;
  PoEntry entry;
  const auto first = [&](po_file_t read) {
    if (const std::string charset = Charset(read); !IsUtf8(charset)) {
      charsetRefusal = NotUtf8(path, charset);
    }
  };
  const auto give = [&](po_message_t m) {
    if (IsHeader(m)) {
      if (!po_message_is_obsolete(m)) header = po_message_msgstr(m);
      return;
    }
    ++place;
    if (po_message_msgid_plural(m) != nullptr || entryRefusal) return;
    const std::optional<int> id = EntryNumber(m, written);
    if (!id) {
      // Said once the whole file has been read: a fault the library finds later in
      // it comes first, as where the file is read at once.
      entryRefusal = MsgError(ErrorKind::ImportIdInvalid,
                              ErrorDetails().Path(path).Position(place).Text(written));
      return;
    }
    const char* previous = po_message_prev_msgid(m);
    entry.number = *id;
    entry.source = po_message_msgid(m);
    entry.translation = po_message_msgstr(m);
    entry.previousSource = previous != nullptr ? previous : "";
    entry.fuzzy = po_message_is_fuzzy(m) != 0;
    entry.obsolete = po_message_is_obsolete(m) != 0;
    each(entry);
  };
  ReadEachEntry(path, first, give, [&] {
    restart();
    header.clear();
    entryRefusal.reset();
    place = 0;
  });
  if (charsetRefusal) throw *charsetRefusal;
  if (entryRefusal) throw *entryRefusal;
  return header;
}

PoCatalog ReadPoCatalog(const std::string& path) {
  PoCatalog catalog;
  catalog.header = ReadPoEntries(
      path, [&](PoEntry& e) { catalog.entries.push_back(std::move(e)); },
      [&] { catalog.entries.clear(); });
  return catalog;
}

void WritePoUpdate(ExportedBatches& batches, const std::string& messageFile,
                   const std::function<PoFill(size_t id)>& fill,
                   const std::vector<const PoEntry*>& obsolete, const std::string& oldHeader,
                   const ExportOrigin& origin, std::ostream& out) {
  PoWriter writer(KeptFields(Header(messageFile) + OriginFields(origin), oldHeader), out);
  for (;;) {
    const std::vector<ExportedMessage>& batch = batches.Next();
    if (batch.empty()) break;
    for (const ExportedMessage& m : batch) {
      po_message_t entry = ExportEntry(m);
      const PoFill f = fill(m.id);
      size_t bytes = m.text.size();
      if (f.translation != nullptr && !f.translation->empty()) {
        po_message_set_msgstr(entry, f.translation->c_str());
        po_message_set_fuzzy(entry, f.fuzzy);
        if (f.previousSource != nullptr && !f.previousSource->empty()) {
          po_message_set_prev_msgid(entry, f.previousSource->c_str());
        }
        bytes += f.translation->size();
      }
      writer.Add(entry, bytes);
    }
  }
  for (const PoEntry* gone : obsolete) {
    const std::string id = std::to_string(gone->number);
    po_message_t entry = po_message_create();
    po_message_set_msgctxt(entry, id.c_str());
    po_message_set_msgid(entry, gone->source.c_str());
    po_message_set_msgstr(entry, gone->translation.c_str());
    po_message_set_fuzzy(entry, gone->fuzzy);
    po_message_set_obsolete(entry, 1);
    writer.Add(entry, gone->source.size() + gone->translation.size());
  }
  writer.Finish();
}

}  // namespace msgtool
