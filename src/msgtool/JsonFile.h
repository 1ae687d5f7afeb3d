#pragma once

#include <cstddef>
#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "msgcore/edit/MsgEditor.h"
#include "msgcore/format/MsgBlock.h"
#include "msgcore/text/DisplayMode.h"
#include "msgtool/ReplacementList.h"

// The JSON that dump prints, `[{"id": N, "hex": "...", "text": "..."}, ...]`, and that
// import reads back (JsonFileWrite.cpp and JsonFileRead.cpp; import needs only "id"
// and "text", checks "source" where an item has one, and ignores other fields).
namespace msgtool {

// Whether each item repeats its text as "source", the text the translation is made
// from, which import checks: export writes it, dump does not.
enum class JsonSources { None, Written };

// Writes every message of `block` to `out` in the layout of nlohmann::json's dump(2):
// its number, its game bytes in hex and its text shown in `mode`, in UTF-8, and its
// source as `sources` asks; `origin`, where given, as keys of the first item. A
// message with characters that are no GBK characters (shown as U+FFFD) is named on
// `err`.
void WriteJson(const msg::MsgBlockView& block, msg::DisplayMode mode, std::ostream& out,
               std::ostream& err, JsonSources sources = JsonSources::None,
               const ExportOrigin* origin = nullptr);

// The replacements in the file at `path`, in file order, each with its entry number
// (from 1). Throws MsgError: JsonInvalid with the byte where parsing stopped,
// JsonNotArray, JsonItemMalformed and JsonIdOutOfRange naming the entry, and
// ImportEntryRefused (DuplicateId) for an id given twice, each at the first item where
// it shows, however long the rest of the file.
ReplacementList ReadJsonReplacements(const std::string& path);

// The same from `content`, read from `path`, by the full JSON parser.
ReplacementList ParseJsonReplacements(std::string_view content, const std::string& path);

// The same from `content` when it is plain: an array of objects whose keys are plain
// strings without escapes, each object with one "id" (a non-negative integer up to
// 65535, written without sign, fraction or exponent), one "text" and other keys with
// string values, no id twice, and nothing after the array but white space. Anything
// else gives nullopt, and the full parser then finds the fault and its position; for
// any content this accepts, ParseJsonReplacements gives the same replacements.
// The texts it gives may point into `content`, which must outlive them.
std::optional<ReplacementList> ReadPlainJsonReplacements(std::string_view content);

// Thrown where content read as plain leaves the plain form.
struct NotPlainJson {};

class PlainJsonReader;

// Bytes of content from `begin` to `end`; more follow while `more` is true.
struct JsonWindow {
  const char* begin;
  const char* end;
  bool more;
};

// The replacements of plain content (as ReadPlainJsonReplacements takes it), read a
// piece at a time and given one by one: an import then never holds the whole file,
// only a window of it that is read once. Next throws NotPlainJson where the content
// leaves the plain form; the caller then reads it whole with ReadJsonReplacements,
// which finds any fault and its place.
class JsonReplacementStream {
 public:
  // Fills up to `room` bytes at `into` with the content's next bytes and returns how
  // many; 0 at its end.
  using Read = std::function<size_t(char* into, size_t room)>;
  // `chunk`: the window's size to start with; it widens for an item that needs more.
  explicit JsonReplacementStream(Read read, size_t chunk = size_t{256} << 10);
  // The stream of any content, named `path` in its faults: where the content leaves the
  // plain form, the full parser reads on from there (the content is still read once)
  // and Next gives the rest of the replacements, or throws the first fault as
  // ReadJsonReplacements does. NotPlainJson is never thrown.
  JsonReplacementStream(Read read, std::string path, size_t chunk = size_t{256} << 10);
  JsonReplacementStream(const JsonReplacementStream&) = delete;
  JsonReplacementStream& operator=(const JsonReplacementStream&) = delete;
  ~JsonReplacementStream();

  // The next replacement, with its entry number, its text valid until the next call;
  // false after the last, once the content has been read to its end.
  bool Next(msg::TextReplacement& item);
  // What the items given so far record of the file they were exported from.
  std::optional<ExportOrigin> Origin() const;
  // True once Next has returned false: the whole content is plain, or read.
  bool Finished() const;
  // Reads the content on to its end, throwing its first fault, unless Next has thrown
  // it already: for a caller whose import failed before it took every replacement,
  // since a fault of the import file is reported first, wherever it stands.
  void ReadToEnd();

 private:
  size_t Fill(size_t from);
  JsonWindow MoveOn(const char* keep);

  Read read_;
  std::vector<char> buffer_;
  size_t filled_ = 0;
  uint64_t base_ = 0;  // where buffer_ starts in the content
  bool more_ = true;
  std::unique_ptr<PlainJsonReader> reader_;
  std::optional<std::string> path_;      // for any content: the file it names in faults
  std::optional<ReplacementList> rest_;  // what the full parser gave, once it took over
  size_t restAt_ = 0;
  bool failed_ = false;  // Next threw a fault
};

// The stream of any content of the regular file at `path`, read through its descriptor.
// Throws MsgError as ReadOnlyFile does: NotRegularFile for a pipe, which must be read
// whole.
std::unique_ptr<JsonReplacementStream> StreamJsonReplacements(const std::string& path);

}  // namespace msgtool
