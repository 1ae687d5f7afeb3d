#include "msgtool/SpreadsheetCell.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace msgtool {
namespace {

// The inside of ="...", its quotes doubled, or false where `cell` is not of that form.
bool FormulaText(std::string_view cell, std::string& inside) {
  if (cell.size() < 3 || !cell.starts_with("=\"") || !cell.ends_with('"')) return false;
  const std::string_view body = cell.substr(2, cell.size() - 3);
  inside.clear();
  for (size_t i = 0; i < body.size(); ++i) {
    if (body[i] == '"') {
      if (i + 1 == body.size() || body[i + 1] != '"') return false;
      ++i;
    }
    inside += body[i];
  }
  return true;
}

bool Equal(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

// What a spreadsheet reads as a number, a date or a time (in any locale's form: 1,5
// 1.000 1e5 50% $5 (12) 1/2 2024-01-02 12:30 PM 3月5日): digits among these characters
// only. It marks a few texts that would have stayed text; their mark is harmless.
bool LooksLikeAValue(std::string_view text) {
  static constexpr std::string_view kAround = " .,:/-+%$()eEaApPmMtT";
  static constexpr std::array<std::string_view, 10> kWords = {"年", "月", "日", "时", "分",
                                                              "秒", "¥",  "￥", "€",  "£"};
  bool digit = false;
  for (size_t i = 0; i < text.size();) {
    const char c = text[i];
    if (c >= '0' && c <= '9') {
      digit = true;
      ++i;
      continue;
    }
    if (kAround.find(c) != std::string_view::npos) {
      ++i;
      continue;
    }
    const auto word = std::find_if(kWords.begin(), kWords.end(), [&](std::string_view w) {
      return text.substr(i).starts_with(w);
    });
    if (word == kWords.end()) return false;
    i += word->size();
  }
  return digit;
}

bool SpreadsheetWouldChange(std::string_view text) {
  if (text.empty() || text.size() > kLongestMarkedCell) return false;
  if (text.find_first_of("\r\n") != std::string_view::npos) return false;
  // A formula, or a number with its sign; Excel reads "@" as a formula too.
  if (std::string_view("=+-@").find(text.front()) != std::string_view::npos) return true;
  std::string_view trimmed = text;
  while (!trimmed.empty() && trimmed.front() == ' ') trimmed.remove_prefix(1);
  while (!trimmed.empty() && trimmed.back() == ' ') trimmed.remove_suffix(1);
  return Equal(trimmed, "true") || Equal(trimmed, "false") || LooksLikeAValue(text);
}

}  // namespace

std::string MarkedCell(std::string_view text) {
  std::string inside;
  if (!SpreadsheetWouldChange(text) && !FormulaText(text, inside)) return std::string(text);
  std::string marked = "=\"";
  for (char c : text) {
    if (c == '"') marked += '"';
    marked += c;
  }
  return marked + '"';
}

std::string UnmarkedCell(std::string_view cell) {
  std::string inside;
  return FormulaText(cell, inside) ? inside : std::string(cell);
}

}  // namespace msgtool
