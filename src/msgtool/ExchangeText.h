#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// What the PO and CSV readers tell a translator about a file's bytes, so that a
// refusal can name the line and how the file was saved.
namespace msgtool {

// Line `line` (from 1) of `content`, for a refusal: without its line end, bytes that
// are not UTF-8 as U+FFFD, cut after kShownCharacters characters with "…" after it;
// empty past the end.
std::string ShownLine(std::string_view content, size_t line);
constexpr size_t kShownCharacters = 40;

// "UTF-16LE" or "UTF-16BE" where `content` is UTF-16 (by its byte-order mark, or by
// the zero bytes that ASCII takes there), else empty.
std::string Utf16Form(std::string_view content);

// The line (from 1) of the first bytes of `content` that are not UTF-8, or 0.
size_t FirstLineNotUtf8(std::string_view content);

}  // namespace msgtool
