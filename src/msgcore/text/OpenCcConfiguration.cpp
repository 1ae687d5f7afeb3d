// The conversion chain of an OpenCC configuration, read from its JSON.
#include "msgcore/text/OpenCcConfiguration.h"

#include <cstdint>
#include <utility>

#include "msgcore/text/Utf8.h"

namespace msg {
namespace {

// A JSON value, as far as a configuration needs one: strings keep their text, objects
// their members in order; numbers, true, false and null only their place.
struct Json {
  // Stays Other unless the reader meets a string, object or array; the literal branch of Value
  // relies on this default.
  enum class Kind { String, Object, Array, Other } kind = Kind::Other;
  std::string text;
  std::vector<std::string> names;  // an object's members: names[k] is values[k]'s
  std::vector<Json> values;
  std::vector<Json> items;

  // The first of duplicate names wins. A value that is no object has no names and gives null, so
  // callers may ask before checking the kind. The pointer looks into `values` and lasts only while
  // this object is left unchanged.
  const Json* Member(std::string_view name) const {
    for (size_t k = 0; k < names.size(); ++k) {
      if (names[k] == name) return &values[k];
    }
    return nullptr;
  }
};

// A reader of JSON text; a configuration is a few hundred bytes, so nothing here is
// quick. Nesting deeper than kMaxDepth is refused rather than followed.
class JsonReader {
 public:
  // Keeps a view, not a copy: the text must outlive the reader. The position is never reset, so
  // one reader serves one document.
  explicit JsonReader(std::string_view text) : text_(text) {}

  bool Document(Json& out) {
    if (!Value(out, 0)) return false;
    Space();
    return at_ == text_.size() || Fail("text after the configuration");
  }
  const std::string& words() const { return words_; }

 private:
  static constexpr int kMaxDepth = 64;

  // Keeps the first message only, with a position counted from 1. Returning false lets callers
  // write `return Fail(...)` or `test || Fail(...)`.
  bool Fail(const char* what) {
    if (words_.empty()) words_ = std::string(what) + " at byte " + std::to_string(at_ + 1);
    return false;
  }
  void Space() {
    while (at_ < text_.size() &&
           (text_[at_] == ' ' || text_[at_] == '\t' || text_[at_] == '\n' || text_[at_] == '\r'))
      ++at_;
  }
  // Skips white space even when `c` is not there, so a following Fail reports the position of the
  // character that was found instead.
  bool Take(char c) {
    Space();
    if (at_ < text_.size() && text_[at_] == c) {
      ++at_;
      return true;
    }
    return false;
  }
  bool Value(Json& out, int depth) {
    // The root has depth 0 and each nested value one more, so depth 64 is still read and 65
    // refused. This bounds the recursion through Object and Array.
    if (depth > kMaxDepth) return Fail("nesting too deep");
    Space();
    if (at_ >= text_.size()) return Fail("unexpected end");
    const char c = text_[at_];
    if (c == '{') return Object(out, depth);
    if (c == '[') return Array(out, depth);
    if (c == '"') {
      out.kind = Json::Kind::String;
      return String(out.text);
    }
    // A number or a literal: only its extent matters here.
    const size_t from = at_;
    while (at_ < text_.size() && text_[at_] != ',' && text_[at_] != '}' && text_[at_] != ']' &&
           text_[at_] != ' ' && text_[at_] != '\n' && text_[at_] != '\r' && text_[at_] != '\t')
      ++at_;
    // An empty run means a delimiter stands where a value belongs, as after the comma in "[1,]".
    return at_ > from || Fail("a value expected");
  }
  bool Object(Json& out, int depth) {
    out.kind = Json::Kind::Object;
    ++at_;
    // The empty object is settled here because the loop demands a name on every round; for the
    // same reason a comma before the closing brace is refused.
    if (Take('}')) return true;
    do {
      Space();
      std::string key;
      if (at_ >= text_.size() || text_[at_] != '"') return Fail("a name expected");
      if (!String(key)) return false;
      if (!Take(':')) return Fail("':' expected");
      Json value;
      if (!Value(value, depth + 1)) return false;
      // Name and value are added together, and only after the value was read, which keeps the two
      // vectors the same length.
      out.names.push_back(std::move(key));
      out.values.push_back(std::move(value));
    } while (Take(','));
    return Take('}') || Fail("'}' expected");
  }
  bool Array(Json& out, int depth) {
    out.kind = Json::Kind::Array;
    ++at_;
    if (Take(']')) return true;
    do {
      Json item;
      if (!Value(item, depth + 1)) return false;
      out.items.push_back(std::move(item));
    } while (Take(','));
    return Take(']') || Fail("']' expected");
  }
  // Expects the position just past the `u` and leaves it past the four digits. Each digit shifts
  // the earlier ones up by four bits: "4e2d" gives 0x4E2D.
  bool Hex4(uint32_t& value) {
    if (at_ + 4 > text_.size()) return Fail("a short \\u escape");
    value = 0;
    for (int k = 0; k < 4; ++k) {
      const char h = text_[at_++];
      value <<= 4;
      if (h >= '0' && h <= '9')
        value |= static_cast<uint32_t>(h - '0');
      else if (h >= 'a' && h <= 'f')
        value |= static_cast<uint32_t>(h - 'a' + 10);
      else if (h >= 'A' && h <= 'F')
        value |= static_cast<uint32_t>(h - 'A' + 10);
      else
        return Fail("a bad \\u escape");
    }
    return true;
  }
  // Starts on the opening quote and ends past the closing one. Bytes outside escapes are copied as
  // they are, so UTF-8 text passes through unchanged.
  bool String(std::string& out) {
    ++at_;  // the opening quote
    while (at_ < text_.size()) {
      const char c = text_[at_++];
      if (c == '"') return true;
      if (c != '\\') {
        out += c;
        continue;
      }
      // A backslash as the last byte leaves the loop and is reported as an unterminated string.
      if (at_ >= text_.size()) break;
      const char e = text_[at_++];
      switch (e) {
        case '"':
        case '\\':
        case '/':
          out += e;
          break;
        case 'b':
          out += '\b';
          break;
        case 'f':
          out += '\f';
          break;
        case 'n':
          out += '\n';
          break;
        case 'r':
          out += '\r';
          break;
        case 't':
          out += '\t';
          break;
        case 'u': {
          uint32_t u = 0;
          if (!Hex4(u)) return false;
          if (u >= 0xD800 && u < 0xDC00 && at_ + 1 < text_.size() && text_[at_] == '\\' &&
              text_[at_ + 1] == 'u') {
            at_ += 2;
            uint32_t low = 0;
            if (!Hex4(low)) return false;
            if (low < 0xDC00 || low > 0xDFFF) return Fail("a lone surrogate");
            u = 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00);
          } else if (u >= 0xD800 && u <= 0xDFFF) {
            return Fail("a lone surrogate");
          }
          AppendUtf8(out, static_cast<char32_t>(u));
          break;
        }
        default:
          return Fail("a bad escape");
      }
    }
    return Fail("an unterminated string");
  }

  std::string_view text_;
  size_t at_ = 0;
  std::string words_;
};

// The dictionaries of `dict` in the order a group consults them.
bool Dictionaries(const Json& dict, OpenCcConversion& out, std::string& words, int depth = 0) {
  const Json* type = dict.Member("type");
  if (dict.kind != Json::Kind::Object || type == nullptr || type->kind != Json::Kind::String) {
    words = "a dictionary without a type";
    return false;
  }
  if (type->text == "group") {
    const Json* dicts = dict.Member("dicts");
    // The depth limit shares this message: a group nested more than eight levels below the
    // outermost dictionary is refused here too.
    if (dicts == nullptr || dicts->kind != Json::Kind::Array || depth > 8) {
      words = "a group without its dictionaries";
      return false;
    }
    for (const Json& inner : dicts->items) {
      if (!Dictionaries(inner, out, words, depth + 1)) return false;
    }
    return true;
  }
  const Json* file = dict.Member("file");
  if (file == nullptr || file->kind != Json::Kind::String || file->text.empty()) {
    words = "a dictionary of type " + type->text + " without a file";
    return false;
  }
  out.push_back({type->text, file->text});
  return true;
}

}  // namespace

// Reads the whole text into a Json tree, then picks out the chain; other members of the root are
// ignored. `words` is set only on failure, and `chain` may then hold the conversions read before
// the faulty one, so use it only when the result is true.
bool ReadOpenCcChain(std::string_view json, std::vector<OpenCcConversion>& chain,
                     std::string& words) {
  chain.clear();
  JsonReader reader(json);
  Json root;
  if (!reader.Document(root)) {
    words = "not JSON: " + reader.words();
    return false;
  }
  const Json* conversions = root.Member("conversion_chain");
  if (conversions == nullptr || conversions->kind != Json::Kind::Array ||
      conversions->items.empty()) {
    words = "no conversion_chain";
    return false;
  }
  for (const Json& conversion : conversions->items) {
    const Json* dict = conversion.Member("dict");
    if (dict == nullptr) {
      words = "a conversion without a dict";
      return false;
    }
    // A fresh list per conversion keeps the steps apart: dictionaries within one list are
    // alternatives, while the lists apply in turn.
    OpenCcConversion dictionaries;
    if (!Dictionaries(*dict, dictionaries, words)) return false;
    chain.push_back(std::move(dictionaries));
  }
  return true;
}

}  // namespace msg
