#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "msgcore/edit/MsgEditor.h"
#include "msgcore/platform/LargeBuffer.h"
#include "msgtool/ExportOrigin.h"

namespace msgtool {

// Entries an import file holds that give no text to import, by why.
struct SkippedEntries {
  size_t fuzzy = 0;
  size_t plural = 0;
  size_t obsolete = 0;
  size_t empty = 0;  // a PO msgstr or a CSV text left empty: not translated
};

// The replacements an import file gives, and what their texts point into: the file's
// own bytes for the texts it holds as they stand (most of a JSON file), and copies of
// the texts that had to be rewritten (unescaped, or read by a library). 65,535 texts
// then take a few buffers rather than a string each. It moves but is never copied,
// and the texts stay where they are when it moves.
class ReplacementList {
 public:
  ReplacementList() = default;
  ReplacementList(ReplacementList&&) = default;
  ReplacementList& operator=(ReplacementList&&) = default;
  ReplacementList(const ReplacementList&) = delete;
  ReplacementList& operator=(const ReplacementList&) = delete;

  std::vector<msg::TextReplacement> items;
  SkippedEntries skipped;
  std::optional<ExportOrigin> origin;  // where the file records one

  // A copy of `text` that lives as long as the list.
  std::string_view Keep(std::string_view text);
  // Keeps `bytes`, which texts of the list already point into, as long as the list.
  void Hold(msg::ByteBuffer bytes) { held_ = std::move(bytes); }

 private:
  msg::ByteBuffer held_;
  std::vector<msg::ByteBuffer> blocks_;  // where Keep puts its copies; each stays where it is
  char* free_ = nullptr;                 // the unused end of the last block
  size_t room_ = 0;
};

}  // namespace msgtool
