#include "msgtool/ExchangeText.h"

#include <algorithm>

#include "msgcore/text/Utf8.h"

namespace msgtool {

std::string ShownLine(std::string_view content, size_t line) {
  size_t at = 0;
  for (size_t k = 1; k < line; ++k) {
    at = content.find('\n', at);
    if (at == std::string_view::npos) return {};
    ++at;
  }
  std::string_view text = content.substr(std::min(at, content.size()));
  text = text.substr(0, text.find('\n'));
  if (text.ends_with('\r')) text.remove_suffix(1);
  std::string shown;
  size_t characters = 0;
  for (size_t i = 0; i < text.size(); ++characters) {
    if (characters == kShownCharacters) return shown + "…";
    const int32_t c = msg::NextCodePoint(text, i);
    if (c < 0) ++i;
    msg::AppendUtf8(shown, c < 0 ? U'\uFFFD' : static_cast<char32_t>(c));
  }
  return shown;
}

std::string Utf16Form(std::string_view content) {
  if (content.starts_with("\xFF\xFE")) return "UTF-16LE";
  if (content.starts_with("\xFE\xFF")) return "UTF-16BE";
  // Without a mark: the first characters of a PO or CSV file are ASCII ("msgid",
  // "id,text"), each with a zero byte after it (LE) or before it (BE).
  if (content.size() >= 4 && content[0] != '\0' && content[1] == '\0' && content[3] == '\0') {
    return "UTF-16LE";
  }
  if (content.size() >= 4 && content[0] == '\0' && content[1] != '\0' && content[2] == '\0') {
    return "UTF-16BE";
  }
  return {};
}

size_t FirstLineNotUtf8(std::string_view content) {
  size_t line = 1;
  for (size_t i = 0; i < content.size();) {
    if (content[i] == '\n') ++line;
    if (static_cast<unsigned char>(content[i]) < 0x80) {
      ++i;
      continue;
    }
    // Runs of Chinese characters many bytes at a time; they hold no line break.
    const char* from = content.data() + i;
    const char* past = msg::SkipThreeByteRun(from, content.data() + content.size());
    if (past != from) {
      i += static_cast<size_t>(past - from);
      continue;
    }
    if (msg::NextCodePoint(content, i) < 0) return line;
  }
  return 0;
}

}  // namespace msgtool
