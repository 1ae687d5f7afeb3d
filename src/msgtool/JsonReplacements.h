#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "msgcore/MsgEditor.h"
#include "msgtool/ReplacementList.h"

// The JSON that msgtool import reads: `[{"id": N, "text": "..."}, ...]`, as dump prints
// it (other fields are ignored).
namespace msgtool {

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

}  // namespace msgtool
