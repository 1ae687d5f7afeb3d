#include "msgtool/JsonFile.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <iterator>
#include <nlohmann/json.hpp>
#include <utility>

#include "msgcore/error/MsgError.h"
#include "msgcore/platform/InputFile.h"
#include "msgcore/platform/ReadOnlyFile.h"
#include "msgcore/text/Utf8.h"

namespace msgtool {
namespace {

using msg::ErrorDetails;
using msg::ErrorKind;
using msg::MsgError;

constexpr long long kMaxId = 65535;

// The content as the parser reads it, one byte at a time, remembering how far it got:
// the place of a fault that the parser reports without one (a number too large for a
// double is valid JSON, but out of its range).
class CountingIterator {
 public:
  using iterator_category = std::forward_iterator_tag;
  using value_type = char;
  using difference_type = std::ptrdiff_t;
  using pointer = const char*;
  using reference = const char&;

  CountingIterator() = default;
  CountingIterator(const char* at, const char** furthest) : at_(at), furthest_(furthest) {}
  reference operator*() const { return *at_; }
  CountingIterator& operator++() {
    ++at_;
    if (at_ > *furthest_) *furthest_ = at_;
    return *this;
  }
  CountingIterator operator++(int) {
    CountingIterator before = *this;
    ++*this;
    return before;
  }
  bool operator==(const CountingIterator& other) const { return at_ == other.at_; }

 private:
  const char* at_ = nullptr;
  const char** furthest_ = nullptr;
};

// The items the full parser gives, each checked as soon as the parser has it and then
// dropped, so that a fault is found where it stands, however long the rest of the file.
// Entries are numbered on from `given`, the items read before the parser took over,
// whose ids `firstEntry` holds; the first `skip` items are no part of the content.
class CheckedItems {
 public:
  using Event = nlohmann::json::parse_event_t;

  CheckedItems(ReplacementList& all, const std::string& path, size_t given,
               std::vector<size_t> firstEntry, size_t skip = 0)
      : all_(all), path_(path), given_(given), firstEntry_(std::move(firstEntry)), skip_(skip) {}

  // The parser's callback.
  bool operator()(int depth, Event event, const nlohmann::json& parsed) {
    if (depth == 0 && event == Event::array_start) inArray_ = true;
    if (inArray_ && depth == 1 && event == Event::object_start) keys_.clear();
    if (inArray_ && depth == 2 && event == Event::key && skip_ == 0) TakeKey(parsed);
    if (!inArray_ || depth != 1) return true;
    if (event == Event::object_end || event == Event::array_end || event == Event::value) {
      if (skip_ > 0) {
        --skip_;
      } else {
        Take(parsed);
      }
      return false;  // checked and kept: the array need not hold it as well
    }
    return true;
  }

 private:
  // The parser would keep the last of a repeated key without a word: which one the
  // translator meant is unknown.
  void TakeKey(const nlohmann::json& key) {
    const auto& name = key.get_ref<const std::string&>();
    if (std::find(keys_.begin(), keys_.end(), name) != keys_.end()) {
      const size_t entry = given_ + taken_ + 1;
      throw MsgError(ErrorKind::JsonKeyRepeated,
                     ErrorDetails().Path(path_).Position(entry).Text(name));
    }
    keys_.push_back(name);
  }

  void Take(const nlohmann::json& item) {
    const size_t entry = given_ + ++taken_;
    ErrorDetails where = ErrorDetails().Path(path_).Position(entry);
    if (!item.is_object() || !item.contains("id") || !item["id"].is_number_integer() ||
        !item.contains("text") || !item["text"].is_string()) {
      throw MsgError(ErrorKind::JsonItemMalformed, where);
    }
    const long long id = item["id"].get<long long>();
    if (id < 0 || id > kMaxId) throw MsgError(ErrorKind::JsonIdOutOfRange, where.Number(id));
    // Found here rather than after the whole file is read, with the core's words.
    size_t& first = firstEntry_[static_cast<size_t>(id)];
    if (first != 0) {
      throw MsgError(ErrorKind::ImportEntryRefused, where.Number(id),
                     MsgError(ErrorKind::DuplicateId, ErrorDetails().Position(first)));
    }
    first = entry;
    const auto& text = item["text"].get_ref<const std::string&>();
    msg::TextReplacement& kept = all_.items.emplace_back();
    kept.id = static_cast<int>(id);
    kept.text = all_.Keep(text);
    kept.entry = entry;
    for (const auto& [key, value] : item.items()) {
      if (!key.starts_with("X-Msgtool-") || !value.is_string()) continue;
      if (!all_.origin) all_.origin.emplace();
      SetOriginField(*all_.origin, key, value.get_ref<const std::string&>());
    }
    if (const auto source = item.find("source"); source != item.end() && source->is_string()) {
      kept.source = all_.Keep(source->get_ref<const std::string&>());
      kept.hasSource = true;
    }
  }

  ReplacementList& all_;
  const std::string& path_;
  size_t given_;
  std::vector<size_t> firstEntry_;  // the entry, from 1, that gave each id first
  size_t skip_;
  size_t taken_ = 0;
  bool inArray_ = false;
  std::vector<std::string> keys_;  // of the item being read
};

}  // namespace

ReplacementList ParseJsonReplacements(std::string_view content, const std::string& path) {
  ReplacementList all;
  CheckedItems items(all, path, 0, std::vector<size_t>(kMaxId + 1));
  nlohmann::json json;
  const char* furthest = content.data();
  try {
    json = nlohmann::json::parse(CountingIterator(content.data(), &furthest),
                                 CountingIterator(content.data() + content.size(), &furthest),
                                 [&](int depth, CheckedItems::Event event, nlohmann::json& parsed) {
                                   return items(depth, event, parsed);
                                 });
  } catch (const nlohmann::json::parse_error& e) {
    throw MsgError(ErrorKind::JsonInvalid, ErrorDetails().Path(path).Offset(e.byte));
  } catch (const nlohmann::json::out_of_range&) {
    const auto read = static_cast<uint64_t>(furthest - content.data());
    throw MsgError(ErrorKind::JsonInvalid, ErrorDetails().Path(path).Offset(read));
  }
  // The parser takes a zero byte for the end of its input: what follows one would be
  // dropped unread. No JSON text holds one.
  if (const size_t zero = content.find('\0'); zero != std::string_view::npos) {
    throw MsgError(ErrorKind::JsonInvalid, ErrorDetails().Path(path).Offset(zero + 1));
  }
  if (!json.is_array()) throw MsgError(ErrorKind::JsonNotArray, ErrorDetails().Path(path));
  return all;
}

// A reader of the plain form only, over a window of the content that the owner may
// move on and widen (see Refill). Every method returns false where the content
// leaves that form, valid JSON or not; the full parser then reads it all again.
class PlainJsonReader {
 public:
  using Window = JsonWindow;
  // The window moved on: it starts with the bytes from `keep` to the old window's end,
  // and more of the content follows them.
  using Refill = std::function<Window(const char* keep)>;

  // The whole content at once.
  explicit PlainJsonReader(std::string_view content)
      : p_(content.data()), end_(content.data() + content.size()) {}
  // A window of it, moved on by `refill`.
  PlainJsonReader(Window first, Refill refill)
      : p_(first.begin), end_(first.end), more_(first.more), refill_(std::move(refill)) {}

  // What the items read so far record of the file they were exported from.
  const std::optional<ExportOrigin>& origin() const { return origin_; }

  // The next replacement in `item`, its text a view of the window or of the reader's
  // own copy, valid until the next call; false after the last. Throws NotPlainJson
  // where the content leaves the plain form.
  bool Next(msg::TextReplacement& item) {
    switch (state_) {
      case State::Start:
        Step([&] {
          SkipSpace();
          if (!Take('[')) return false;
          SkipSpace();
          return p_ != end_;
        });
        state_ = *p_ == ']' ? State::End : State::Item;
        if (state_ == State::End) ++p_;
        return Next(item);
      case State::Item: {
        Step([&] {
          SkipSpace();
          if (!ReadItem(item)) return false;
          SkipSpace();
          return p_ != end_ && (*p_ == ',' || *p_ == ']');
        });
        const bool more = *p_++ == ',';
        Record(static_cast<size_t>(item.id));  // left_ is where the item starts
        state_ = more ? State::Item : State::End;
        item.line = 0;
        item.entry = ++count_;
        return true;
      }
      case State::End:
        // Nothing after the array but white space, however far the content goes.
        for (;;) {
          SkipSpace();
          if (p_ != end_) {
            left_ = p_;
            throw NotPlainJson();
          }
          if (!more_) break;
          MoveOn(p_);
        }
        state_ = State::Done;
        return false;
      case State::Done:
        return false;
    }
    return false;
  }

  bool Done() const { return state_ == State::Done; }

  // Once Next has thrown NotPlainJson: where the step that left the plain form began,
  // in the window, and what a JSON parser must read first to stand where the reader
  // stood there (nothing at the start, in the array before an item, after it).
  const char* left() const { return left_; }
  std::string_view LeftPrefix() const {
    if (state_ == State::Start) return {};
    if (state_ == State::End) return "[]";
    // Before the first item, or after a comma; the 0 is read as no item.
    return count_ == 0 ? "[" : "[0,";
  }
  // How many items Next has given, and for each id the entry, from 1, that gave it.
  size_t given() const { return count_; }
  std::vector<size_t> FirstEntries() const {
    std::vector<size_t> entries(kMaxId + 1);
    if (!firstEntry_.empty()) {
      std::copy(firstEntry_.begin(), firstEntry_.end(), entries.begin());
      return entries;
    }
    // The ids came in increasing order: each one's entry is its rank.
    size_t entry = 0;
    for (size_t id = 0; id < seen_.size(); ++id) {
      if (seen_[id]) entries[id] = ++entry;
    }
    return entries;
  }

 private:
  enum class State { Start, Item, End, Done };
  // How far past where a step stopped it may have looked: a step that stops this
  // close to the window's end may have been cut by it.
  static constexpr std::ptrdiff_t kLookahead = 16;

  const char* p_;
  const char* end_;
  bool more_ = false;
  Refill refill_;
  State state_ = State::Start;
  // The ids given so far, and while they come in increasing order (as dump writes
  // them) nothing else: each one's entry is then its rank. Past the first id out of
  // that order, firstEntry_ holds each one's entry, or 0; no more than kMaxId + 1
  // entries are given before an id comes twice.
  std::vector<bool> seen_;
  size_t lastId_ = 0;
  std::vector<uint32_t> firstEntry_;
  size_t count_ = 0;
  const char* left_ = nullptr;
  std::string scratch_;     // the last string read that held escapes, unescaped
  bool unescaped_ = false;  // whether the last string read is in scratch_
  std::string text_;        // the last text that held escapes
  std::string source_;      // the last source that held escapes
  std::optional<ExportOrigin> origin_;

  // Notes that the next entry gives `id`; throws NotPlainJson where one gave it before.
  void Record(size_t id) {
    if (seen_.empty()) seen_.resize(kMaxId + 1);
    if (seen_[id]) throw NotPlainJson();
    if (firstEntry_.empty() && count_ > 0 && id < lastId_) {
      const std::vector<size_t> ranks = FirstEntries();
      firstEntry_.assign(ranks.begin(), ranks.end());
    }
    if (!firstEntry_.empty()) firstEntry_[id] = static_cast<uint32_t>(count_ + 1);
    seen_[id] = true;
    lastId_ = id;
  }

  // Reads a step of the content from where the reader stands; where the step fails
  // near the window's end while the content goes on, the window is widened and the
  // step read again from its start.
  template <typename Read>
  void Step(Read read) {
    for (;;) {
      const char* const mark = p_;
      left_ = mark;
      if (read()) return;
      if (!more_ || end_ - p_ > kLookahead) throw NotPlainJson();
      MoveOn(mark);
    }
  }

  void MoveOn(const char* keep) {
    const Window next = refill_(keep);
    p_ = next.begin;
    end_ = next.end;
    more_ = next.more;
  }

  bool Take(char c) {
    if (p_ == end_ || *p_ != c) return false;
    ++p_;
    return true;
  }

  void SkipSpace() {
    while (p_ != end_ && (*p_ == ' ' || *p_ == '\n' || *p_ == '\r' || *p_ == '\t')) ++p_;
  }

  // An item whose text holds no escape is a view of the window; one that does is
  // copied, since scratch_ serves the strings after it.
  bool ReadItem(msg::TextReplacement& item) {
    if (!Take('{')) return false;
    bool hasId = false, hasText = false;
    item.hasSource = false;
    // The other keys seen, so that one given twice goes to the full parser, which
    // refuses it; an item with more of them than this holds goes there too.
    std::string_view others[8];
    size_t otherCount = 0;
    SkipSpace();
    if (Take('}')) return false;  // no id, no text
    do {
      SkipSpace();
      std::string_view key;
      if (!ReadKey(key)) return false;
      SkipSpace();
      if (!Take(':')) return false;
      SkipSpace();
      if (key == "id") {
        if (hasId || !ReadId(item.id)) return false;
        hasId = true;
      } else if (key == "text") {
        if (hasText || !ReadString(item.text)) return false;
        if (unescaped_) item.text = text_.assign(item.text);
        item.noControlBytes = !unescaped_;  // a raw one is refused as not plain
        hasText = true;
      } else if (key == "source") {
        if (item.hasSource || !ReadString(item.source)) return false;
        if (unescaped_) item.source = source_.assign(item.source);
        item.hasSource = true;
      } else {
        if (otherCount == std::size(others) ||
            std::find(others, others + otherCount, key) != others + otherCount) {
          return false;
        }
        others[otherCount++] = key;
        std::string_view other;
        if (!ReadString(other)) return false;
        if (key.starts_with("X-Msgtool-")) {
          if (!origin_) origin_.emplace();
          SetOriginField(*origin_, key, other);
        }
      }
      SkipSpace();
    } while (Take(','));
    return Take('}') && hasId && hasText;
  }

  // A key of printable ASCII without escapes.
  bool ReadKey(std::string_view& key) {
    if (!Take('"')) return false;
    const char* const begin = p_;
    while (p_ != end_ && *p_ != '"') {
      const auto c = static_cast<unsigned char>(*p_);
      if (c < 0x20 || c >= 0x80 || c == '\\') return false;
      ++p_;
    }
    if (p_ == end_) return false;
    key = std::string_view(begin, static_cast<size_t>(p_ - begin));
    ++p_;
    return true;
  }

  // Digits only, without a leading zero, up to kMaxId, ended by what may follow a
  // value in an object.
  bool ReadId(int& id) {
    const char* const begin = p_;
    long long value = 0;
    while (p_ != end_ && *p_ >= '0' && *p_ <= '9' && p_ - begin < 6) {
      value = value * 10 + (*p_ - '0');
      ++p_;
    }
    const size_t digits = static_cast<size_t>(p_ - begin);
    if (digits == 0 || (digits > 1 && *begin == '0') || value > kMaxId || p_ == end_) return false;
    const char next = *p_;
    if (next != ',' && next != '}' && next != ' ' && next != '\n' && next != '\r' && next != '\t') {
      return false;
    }
    id = static_cast<int>(value);
    return true;
  }

  static bool IsHex(char c, uint32_t& digit) {
    if (c >= '0' && c <= '9') {
      digit = static_cast<uint32_t>(c - '0');
    } else if (c >= 'a' && c <= 'f') {
      digit = static_cast<uint32_t>(c - 'a' + 10);
    } else if (c >= 'A' && c <= 'F') {
      digit = static_cast<uint32_t>(c - 'A' + 10);
    } else {
      return false;
    }
    return true;
  }

  bool ReadHex4(uint32_t& value) {
    if (end_ - p_ < 4) return false;
    value = 0;
    for (int k = 0; k < 4; ++k) {
      uint32_t digit = 0;
      if (!IsHex(p_[k], digit)) return false;
      value = value * 16 + digit;
    }
    p_ += 4;
    return true;
  }

  // After a backslash: one escape, appended as UTF-8. A surrogate must come in a pair.
  bool ReadEscape(std::string& out) {
    if (p_ == end_) return false;
    const char c = *p_++;
    switch (c) {
      case '"':
      case '\\':
      case '/':
        out.push_back(c);
        return true;
      case 'b':
        out.push_back('\b');
        return true;
      case 'f':
        out.push_back('\f');
        return true;
      case 'n':
        out.push_back('\n');
        return true;
      case 'r':
        out.push_back('\r');
        return true;
      case 't':
        out.push_back('\t');
        return true;
      case 'u':
        break;
      default:
        return false;
    }
    uint32_t unit = 0;
    if (!ReadHex4(unit) || (unit >= 0xDC00 && unit <= 0xDFFF)) return false;
    if (unit >= 0xD800 && unit <= 0xDBFF) {
      uint32_t low = 0;
      if (!Take('\\') || !Take('u') || !ReadHex4(low) || low < 0xDC00 || low > 0xDFFF) {
        return false;
      }
      unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
    }
    msg::AppendUtf8(out, unit);
    return true;
  }

  // A string of well-formed UTF-8 without control characters, as `out`: a view of the
  // content when it holds no escape, else of scratch_, where runs without escapes
  // are copied whole.
  bool ReadString(std::string_view& out) {
    if (!Take('"')) return false;
    unescaped_ = false;
    const char* const begin = p_;
    const char* run = p_;
    for (;;) {
      if (p_ == end_) return false;
      const auto c = static_cast<unsigned char>(*p_);
      if (c >= 0x80) {
        // Most of a text: three bytes led by E1 to EF but ED, which take any two
        // continuation bytes. Runs of them are checked with one test each.
        if (const char* const after = msg::SkipThreeByteRun(p_, end_); after != p_) {
          p_ = after;
          continue;
        }
        const std::string_view rest(p_, static_cast<size_t>(end_ - p_));
        size_t i = 0;
        if (msg::NextCodePoint(rest, i) < 0) return false;
        p_ += i;
        continue;
      }
      if (c >= 0x20 && c != '"' && c != '\\') {
        ++p_;
        continue;
      }
      if (c < 0x20) return false;
      if (c == '"' && !unescaped_) {
        out = std::string_view(begin, static_cast<size_t>(p_ - begin));
        ++p_;
        return true;
      }
      if (!unescaped_) scratch_.clear();
      unescaped_ = true;
      scratch_.append(run, static_cast<size_t>(p_ - run));
      ++p_;
      if (c == '"') {
        out = scratch_;
        return true;
      }
      if (!ReadEscape(scratch_)) return false;
      run = p_;
    }
  }
};

namespace {

// The content from where the plain reader left it, as the full parser reads it:
// `prefix`, then `window`, then each window that `pull` gives, until one is empty (no
// `pull`: the content ends with `window`). Remembers how many bytes it has given and
// where the first zero byte of the content was among them.
class RestSource {
 public:
  using Pull = std::function<std::string_view()>;

  RestSource(std::string_view prefix, std::string_view window, Pull pull)
      : at_(prefix.data()),
        end_(prefix.data() + prefix.size()),
        window_(window),
        pull_(std::move(pull)) {}

  bool AtEnd() {
    while (at_ == end_ && !done_) Move();
    return at_ == end_;
  }
  const char& Current() const { return *at_; }
  void Advance() {
    if (*at_ == '\0' && !zero_) zero_ = given_;
    ++at_;
    ++given_;
  }
  void SkipToEnd() {
    while (!AtEnd()) Advance();
  }
  uint64_t given() const { return given_; }
  // The place of the first zero byte given, counted as given() counts.
  std::optional<uint64_t> zero() const { return zero_; }

 private:
  void Move() {
    if (!windowGiven_) {
      windowGiven_ = true;
      at_ = window_.data();
      end_ = window_.data() + window_.size();
      return;
    }
    const std::string_view next = pull_ ? pull_() : std::string_view();
    if (next.empty()) {
      done_ = true;
      return;
    }
    at_ = next.data();
    end_ = next.data() + next.size();
  }

  const char* at_;
  const char* end_;
  std::string_view window_;
  Pull pull_;
  bool windowGiven_ = false;
  bool done_ = false;
  uint64_t given_ = 0;
  std::optional<uint64_t> zero_;
};

// A RestSource as the parser's input.
class RestIterator {
 public:
  using iterator_category = std::forward_iterator_tag;
  using value_type = char;
  using difference_type = std::ptrdiff_t;
  using pointer = const char*;
  using reference = const char&;

  RestIterator() = default;  // the end
  explicit RestIterator(RestSource* source) : source_(source) {}
  reference operator*() const { return source_->Current(); }
  RestIterator& operator++() {
    source_->Advance();
    return *this;
  }
  RestIterator operator++(int) {
    RestIterator before = *this;
    ++*this;
    return before;
  }
  bool operator==(const RestIterator& other) const { return AtEnd() == other.AtEnd(); }

 private:
  bool AtEnd() const { return source_ == nullptr || source_->AtEnd(); }

  RestSource* source_ = nullptr;
};

// Where `reader` left the plain form, the full parser reads on, from the start of the
// step that left it, and appends the replacements it finds to `into`: the content is
// read once, and each fault is named where it stands, as ParseJsonReplacements names
// it. `window` holds the content from reader.left(), which is `leftOffset` bytes into
// it, and `pull` gives what follows, as RestSource takes them.
void ParseRest(const PlainJsonReader& reader, std::string_view window, uint64_t leftOffset,
               RestSource::Pull pull, const std::string& path, ReplacementList& into) {
  const std::string_view prefix = reader.LeftPrefix();
  RestSource source(prefix, window, std::move(pull));
  CheckedItems items(into, path, reader.given(), reader.FirstEntries(), prefix == "[0," ? 1 : 0);
  // A place the parser counts from the start of the prefix, as a place in the content.
  const auto place = [&](uint64_t given) { return leftOffset + given - prefix.size(); };
  nlohmann::json json;
  try {
    json = nlohmann::json::parse(RestIterator(&source), RestIterator(),
                                 [&](int depth, CheckedItems::Event event, nlohmann::json& parsed) {
                                   return items(depth, event, parsed);
                                 });
  } catch (const nlohmann::json::parse_error& e) {
    throw MsgError(ErrorKind::JsonInvalid, ErrorDetails().Path(path).Offset(place(e.byte)));
  } catch (const nlohmann::json::out_of_range&) {
    throw MsgError(ErrorKind::JsonInvalid, ErrorDetails().Path(path).Offset(place(source.given())));
  }
  // As for the whole content: the plain part before the rest holds no zero byte.
  source.SkipToEnd();
  if (const auto zero = source.zero()) {
    throw MsgError(ErrorKind::JsonInvalid, ErrorDetails().Path(path).Offset(place(*zero) + 1));
  }
  if (!json.is_array()) throw MsgError(ErrorKind::JsonNotArray, ErrorDetails().Path(path));
}

}  // namespace

namespace {

// Appends what `reader` gives of `content` to `all`, a text that is no view of the
// content (one unescaped) as a copy; false where the content leaves the plain form.
bool ReadPlain(PlainJsonReader& reader, std::string_view content, ReplacementList& all) {
  const auto inContent = [&](std::string_view text) {
    return text.data() >= content.data() &&
           text.data() + text.size() <= content.data() + content.size();
  };
  try {
    for (msg::TextReplacement item; reader.Next(item);) {
      if (!inContent(item.text)) item.text = all.Keep(item.text);
      if (item.hasSource && !inContent(item.source)) item.source = all.Keep(item.source);
      all.items.push_back(item);
    }
  } catch (const NotPlainJson&) {
    all.origin = reader.origin();
    return false;
  }
  all.origin = reader.origin();
  return true;
}

}  // namespace

std::optional<ReplacementList> ReadPlainJsonReplacements(std::string_view content) {
  ReplacementList all;
  PlainJsonReader reader(content);
  if (!ReadPlain(reader, content, all)) return std::nullopt;
  return all;
}

JsonReplacementStream::JsonReplacementStream(Read read, size_t chunk)
    : read_(std::move(read)), buffer_(std::max<size_t>(chunk, 1)) {
  const size_t filled = Fill(0);
  reader_ =
      std::make_unique<PlainJsonReader>(JsonWindow{buffer_.data(), buffer_.data() + filled, more_},
                                        [this](const char* keep) { return MoveOn(keep); });
}

JsonReplacementStream::~JsonReplacementStream() = default;

size_t JsonReplacementStream::Fill(size_t from) {
  while (from < buffer_.size() && more_) {
    const size_t n = read_(buffer_.data() + from, buffer_.size() - from);
    if (n == 0) more_ = false;
    from += n;
  }
  filled_ = from;
  return from;
}

JsonWindow JsonReplacementStream::MoveOn(const char* keep) {
  const auto from = static_cast<size_t>(keep - buffer_.data());
  const size_t kept = filled_ - from;
  base_ += from;
  if (kept * 2 > buffer_.size()) {
    // A long item: the window doubles, so that reading it again from its start costs
    // no more than reading it once, twice over.
    std::vector<char> wider(buffer_.size() * 2);
    std::copy_n(buffer_.data() + from, kept, wider.data());
    buffer_ = std::move(wider);
  } else {
    std::memmove(buffer_.data(), buffer_.data() + from, kept);
  }
  const size_t filled = Fill(kept);
  return {buffer_.data(), buffer_.data() + filled, more_};
}

JsonReplacementStream::JsonReplacementStream(Read read, std::string path, size_t chunk)
    : JsonReplacementStream(std::move(read), chunk) {
  path_ = std::move(path);
}

bool JsonReplacementStream::Next(msg::TextReplacement& item) {
  if (rest_) {
    if (restAt_ == rest_->items.size()) return false;
    item = rest_->items[restAt_++];
    return true;
  }
  if (!path_) return reader_->Next(item);
  try {
    return reader_->Next(item);
  } catch (const NotPlainJson&) {
    // The full parser reads on from there and gives the rest; a fault it finds ends
    // the stream.
    failed_ = true;
    const auto at = static_cast<size_t>(reader_->left() - buffer_.data());
    ReplacementList rest;
    ParseRest(
        *reader_, std::string_view(buffer_.data() + at, filled_ - at), base_ + at,
        [this]() -> std::string_view {
          base_ += filled_;
          const size_t filled = Fill(0);
          return {buffer_.data(), filled};
        },
        *path_, rest);
    failed_ = false;
    rest_.emplace(std::move(rest));
  }
  return Next(item);
}

std::optional<ExportOrigin> JsonReplacementStream::Origin() const {
  if (rest_ && rest_->origin) return rest_->origin;
  return reader_->origin();
}

bool JsonReplacementStream::Finished() const {
  return rest_ ? restAt_ == rest_->items.size() : reader_->Done();
}

void JsonReplacementStream::ReadToEnd() {
  if (failed_) return;
  for (msg::TextReplacement item; Next(item);) {
  }
}

std::unique_ptr<JsonReplacementStream> StreamJsonReplacements(const std::string& path) {
  auto file = std::make_shared<msg::ReadOnlyFile>(path);
  uint64_t offset = 0;
  return std::make_unique<JsonReplacementStream>(
      [file, offset](char* into, size_t room) mutable {
        const auto n = static_cast<size_t>(std::min<uint64_t>(room, file->size() - offset));
        file->ReadAt(offset, reinterpret_cast<uint8_t*>(into), n);
        offset += n;
        return n;
      },
      path);
}

ReplacementList ReadJsonReplacements(const std::string& path) {
  msg::ByteBuffer bytes = msg::ReadInputFile(path);
  const std::string_view content(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  ReplacementList all;
  PlainJsonReader reader(content);
  if (!ReadPlain(reader, content, all)) {
    const auto at = static_cast<size_t>(reader.left() - content.data());
    ParseRest(reader, content.substr(at), at, {}, path, all);
  }
  all.Hold(std::move(bytes));  // the texts read as they stand point into it
  return all;
}

}  // namespace msgtool
