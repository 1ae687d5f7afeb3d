#include "msgtool/PoFile.h"

#include <gettext-po.h>

#include <cerrno>
#include <csetjmp>
#include <ctime>
#include <filesystem>
#include <memory>
#include <ostream>

#include "msgcore/error/MsgError.h"
#include "msgcore/platform/ReadOnlyFile.h"
#include "msgtool/ExchangeFormat.h"
#include "msgtool/PathName.h"
#include "msgtool/ToolPlatform.h"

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

// The header's charset, or an empty string when it names none.
std::string Charset(po_file_t file) {
  // Both strings are the caller's to free: the header is a copy of the entry's, though
  // the library declares it const.
  const std::unique_ptr<char, decltype(&std::free)> header(
      const_cast<char*>(po_file_domain_header(file, nullptr)), &std::free);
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

}  // namespace

void WritePo(const std::vector<ExportedMessage>& messages, const std::string& messageFile,
             std::ostream& out) {
  PoFile file(po_file_create());
  {
    PoIterator it(po_message_iterator(file.get(), nullptr));
    po_message_t header = po_message_create();
    po_message_set_msgid(header, "");
    po_message_set_msgstr(header, Header(messageFile).c_str());
    po_message_insert(it.get(), header);
    for (const ExportedMessage& m : messages) {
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
      po_message_insert(it.get(), entry);
    }
  }

  // The library writes to a named file only: a temporary one, read back.
  gProblem = {};
  const std::string bytes = WrittenByLibrary(file.get());
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

ReplacementList ReadPo(const std::string& path) {
  // The library gives no reason for a file it cannot open: the core's read does.
  { msg::ReadOnlyFile readable(path); }
  gProblem = {};
  PoFile file(ReadOrNull(CLibraryPath(path).c_str()));
  if (!file || gProblem.seen) {
    throw MsgError(ErrorKind::PoInvalid,
                   ErrorDetails().Path(path).Line(gProblem.line).Text(gProblem.text));
  }
  if (const std::string charset = Charset(file.get()); !IsUtf8(charset)) {
    throw MsgError(ErrorKind::PoNotUtf8, ErrorDetails().Path(path).Text(charset));
  }

  ReplacementList entries;
  PoIterator it(po_message_iterator(file.get(), nullptr));
  size_t place = 0;
  while (po_message_t m = po_next_message(it.get())) {
    const char* context = po_message_msgctxt(m);
    if (context == nullptr && *po_message_msgid(m) == '\0') continue;  // the header
    ++place;
    if (po_message_is_obsolete(m) || po_message_is_fuzzy(m)) continue;
    if (po_message_msgid_plural(m) != nullptr) continue;  // no message of ours has plurals
    const std::string_view text = po_message_msgstr(m);
    if (text.empty()) continue;
    const std::string written = context != nullptr ? context : "";
    const std::optional<int> id = ParseMessageNumber(written);
    if (!id) {
      throw MsgError(ErrorKind::ImportIdInvalid,
                     ErrorDetails().Path(path).Position(place).Text(written));
    }
    entries.items.push_back({*id, entries.Keep(text), 0, place});
  }
  return entries;
}

}  // namespace msgtool
