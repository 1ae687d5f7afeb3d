#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>

#include "msgcore/edit/ShownMessage.h"
#include "msgcore/text/ByteScan.h"
#include "msgtool/ExportedMessages.h"
#include "msgtool/JsonFile.h"
#include "msgtool/ToolReading.h"

namespace msgtool {
namespace {

// The document is written as it is made, a chunk at a time, never held whole.
constexpr size_t kChunk = 1 << 20;

// Whether any of the eight bytes at p is a control character, '"' or '\\'. Exact for
// "none", which is all the caller relies on.
inline bool MayNeedEscape(const char* p) {
  const uint64_t v = msg::LoadWord(p);
  return (msg::BytesBelow(v, 0x20) | msg::BytesEqual(v, '"') | msg::BytesEqual(v, '\\')) != 0;
}

// A JSON string of valid UTF-8, escaped as nlohmann::json escapes it when it dumps
// without ensure_ascii: the two-character escapes, \u00xx for the other control
// characters, everything else as it is.
void AppendJsonString(std::string& out, std::string_view text) {
  static constexpr char kDigits[] = "0123456789abcdef";
  out.push_back('"');
  size_t done = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    // Eight bytes at a time up to the next one that may need an escape.
    while (i + 8 <= text.size() && !MayNeedEscape(text.data() + i)) i += 8;
    if (i == text.size()) break;
    const auto c = static_cast<unsigned char>(text[i]);
    if (c >= 0x20 && c != '"' && c != '\\') continue;
    out.append(text, done, i - done);
    done = i + 1;
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\f':
        out += "\\f";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        out += "\\u00";
        out.push_back(kDigits[c >> 4]);
        out.push_back(kDigits[c & 0x0F]);
    }
  }
  out.append(text, done, text.size() - done);
  out.push_back('"');
}

void Flush(std::string& chunk, std::ostream& out) {
  out.write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
  chunk.clear();
}

}  // namespace

void WriteJson(const msg::MsgBlockView& block, msg::DisplayMode mode, std::ostream& out,
               std::ostream& err, JsonSources sources, const ExportOrigin* origin) {
  // The layout of nlohmann::json's dump(2) of the array of {"id", "hex", "text"}
  // objects, which this output has always had.
  std::string chunk;
  chunk.reserve(kChunk + 4 * msg::kMaxSpan);
  if (block.MsgList.empty()) {
    out << "[]\n";
    return;
  }
  chunk += "[\n";
  msg::ConversionCache cache = ToolCache();
  msg::ShownMessage shown(mode);
  for (std::size_t id = 0; id < block.MsgList.size(); ++id) {
    // Character by character as the editor shows it, so that a dumped text imported
    // unchanged leaves the message as it was.
    shown.Show(block.MsgList[id], cache);
    if (shown.UnreadableCount() > 0) {
      err << "msgtool: 第 " << id << " 条消息有 " << shown.UnreadableCount()
          << " 个字符不是 GBK 字符，\"text\" 中显示为 U+FFFD\n";
    }
    chunk += id == 0 ? "  {\n    \"id\": " : ",\n  {\n    \"id\": ";
    chunk += std::to_string(id);
    chunk += ",\n    \"hex\": \"";
    AppendHex(chunk, block.MsgList[id]);
    chunk += "\",\n    \"text\": ";
    AppendJsonString(chunk, shown.Text());
    if (sources == JsonSources::Written) {
      chunk += ",\n    \"source\": ";
      AppendJsonString(chunk, shown.Text());
    }
    if (id == 0 && origin != nullptr) {
      const std::string messages = std::to_string(origin->messages);
      for (const auto& [key, value] :
           {std::pair{kOriginFileKey, std::string_view(origin->file)},
            std::pair{kOriginMessagesKey, std::string_view(messages)},
            std::pair{kOriginHashKey, std::string_view(origin->blockHash)},
            std::pair{kOriginDisplayKey, std::string_view(origin->display)}}) {
        chunk += ",\n    ";
        AppendJsonString(chunk, key);
        chunk += ": ";
        AppendJsonString(chunk, value);
      }
    }
    chunk += "\n  }";
    if (chunk.size() >= kChunk) Flush(chunk, out);
  }
  chunk += "\n]\n";
  Flush(chunk, out);
}

}  // namespace msgtool
