#include "msgcore/edit/MessageSearch.h"

#include <algorithm>

#include "msgcore/edit/ShownMessage.h"
#include "msgcore/text/CharacterCode.h"

namespace msg {
namespace {

constexpr size_t kTwoByteCodes = 65536;
constexpr char kEllipsis[] = "\xE2\x80\xA6";  // U+2026

// ASCII letters in one case; every other byte, including each byte of a longer UTF-8
// sequence, stays as it is, so a match still starts and ends on whole characters.
unsigned char Fold(char c) {
  const auto b = static_cast<unsigned char>(c);
  return b >= 'A' && b <= 'Z' ? static_cast<unsigned char>(b + ('a' - 'A')) : b;
}

bool IsContinuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }
bool IsLineBreak(char c) { return c == '\r' || c == '\n'; }

// Boyer-Moore-Horspool over folded bytes.
class FoldedFinder {
 public:
  explicit FoldedFinder(std::string_view query) : pattern_(query.size(), '\0') {
    std::transform(query.begin(), query.end(), pattern_.begin(),
                   [](char c) { return static_cast<char>(Fold(c)); });
    shift_.fill(pattern_.size());
    for (size_t i = 0; i + 1 < pattern_.size(); ++i) {
      shift_[static_cast<unsigned char>(pattern_[i])] = pattern_.size() - 1 - i;
    }
  }

  // Where the query first stands in `text` at or after `from`; npos when nowhere.
  size_t Find(std::string_view text, size_t from) const {
    const size_t m = pattern_.size();
    if (m == 0 || text.size() < m) return std::string_view::npos;
    const auto last = static_cast<unsigned char>(pattern_[m - 1]);
    for (size_t at = from; at <= text.size() - m;) {
      const unsigned char end = Fold(text[at + m - 1]);
      if (end == last && Matches(text, at)) return at;
      at += shift_[end];
    }
    return std::string_view::npos;
  }

 private:
  bool Matches(std::string_view text, size_t at) const {
    for (size_t i = 0; i + 1 < pattern_.size(); ++i) {
      if (Fold(text[at + i]) != static_cast<unsigned char>(pattern_[i])) return false;
    }
    return true;
  }

  std::string pattern_;
  std::array<size_t, 256> shift_{};
};

// A display text never holds U+0000, so a query that does finds nothing.
bool Searchable(std::string_view query) {
  return !query.empty() && query.find('\0') == std::string_view::npos;
}

}  // namespace

std::vector<SearchHit> MessageSearch::FindAll(std::string_view query) {
  std::vector<SearchHit> hits;
  if (!Searchable(query)) return hits;
  Refresh();
  const FoldedFinder finder(query);
  for (size_t at = finder.Find(all_, 0); at != std::string_view::npos;) {
    const int number = MessageAt(at);
    hits.push_back({number, Preview(number, at, query.size())});
    at = finder.Find(all_, starts_[static_cast<size_t>(number) + 1]);
  }
  return hits;
}

int MessageSearch::FindNext(std::string_view query, int from) {
  if (!Searchable(query)) return -1;
  Refresh();
  const size_t count = starts_.size() - 1;
  if (from < 0 || static_cast<size_t>(from) >= count) from = -1;
  const size_t after = starts_[static_cast<size_t>(from + 1)];
  const FoldedFinder finder(query);
  size_t at = finder.Find(all_, after);
  if (at == std::string_view::npos) {
    at = finder.Find(all_, 0);
    if (at >= after) return -1;  // npos too
  }
  return MessageAt(at);
}

std::string_view MessageSearch::DisplayTextOf(int number) {
  Refresh();
  if (number < 0 || static_cast<size_t>(number) + 1 >= starts_.size()) return {};
  const size_t begin = starts_[static_cast<size_t>(number)];
  return std::string_view(all_).substr(begin, starts_[static_cast<size_t>(number) + 1] - 1 - begin);
}

void MessageSearch::Refresh() {
  const std::vector<std::string>& list = doc_.MsgList;
  const bool whole = !built_ || listVersion_ != doc_.ListVersion() || games_.size() != list.size();
  if (!whole && std::equal(games_.begin(), games_.end(), list.begin())) return;

  std::string all;
  all.reserve(all_.size() + all_.size() / 8);
  std::vector<size_t> starts;
  starts.reserve(list.size() + 1);
  if (whole) games_.assign(list.size(), std::string());
  for (size_t n = 0; n < list.size(); ++n) {
    starts.push_back(all.size());
    if (!whole && games_[n] == list[n]) {
      all.append(all_, starts_[n], starts_[n + 1] - starts_[n]);  // with its zero byte
      continue;
    }
    AppendDisplayText(all, list[n]);
    all.push_back('\0');
    games_[n] = list[n];
  }
  starts.push_back(all.size());
  all_ = std::move(all);
  starts_ = std::move(starts);
  listVersion_ = doc_.ListVersion();
  built_ = true;
}

// The display text of a message is its characters' display texts one after another,
// each made by ShownMessage from that character alone.
void MessageSearch::AppendDisplayText(std::string& out, std::string_view game) {
  game = game.substr(0, game.find('\0'));
  for (size_t i = 0; i < game.size();) {
    const size_t length = NextCharacter(game, i, TextCode::Game).length;
    out += CharacterText(game.substr(i, length));
    i += length;
  }
}

const std::string& MessageSearch::CharacterText(std::string_view gameCharacter) {
  if (characterTexts_.empty()) {
    characterTexts_.resize(kTwoByteCodes + 256);
    characterKnown_.resize(kTwoByteCodes + 256);
  }
  const auto first = static_cast<unsigned char>(gameCharacter[0]);
  const size_t slot = gameCharacter.size() == 2
                          ? CharacterCode(first, static_cast<unsigned char>(gameCharacter[1]))
                          : kTwoByteCodes + first;
  if (!characterKnown_[slot]) {
    characterTexts_[slot] = ShownMessage::FromGame(gameCharacter, mode_, cache_).Text();
    characterKnown_[slot] = true;
  }
  return characterTexts_[slot];
}

int MessageSearch::MessageAt(size_t offset) const {
  const auto next = std::upper_bound(starts_.begin(), starts_.end(), offset);
  return static_cast<int>(next - starts_.begin()) - 1;
}

std::string MessageSearch::Preview(int number, size_t offset, size_t length) const {
  const std::string_view all(all_);
  const size_t textBegin = starts_[static_cast<size_t>(number)];
  const size_t textEnd = starts_[static_cast<size_t>(number) + 1] - 1;
  size_t lineBegin = offset;
  while (lineBegin > textBegin && !IsLineBreak(all[lineBegin - 1])) --lineBegin;
  size_t lineEnd = std::min(offset + length, textEnd);
  while (lineEnd < textEnd && !IsLineBreak(all[lineEnd])) ++lineEnd;

  const auto back = [&](size_t at, size_t characters) {
    for (; characters > 0 && at > lineBegin; --characters) {
      do --at;
      while (at > lineBegin && IsContinuation(all[at]));
    }
    return at;
  };
  const auto forward = [&](size_t at, size_t characters) {
    for (; characters > 0 && at < lineEnd; --characters) {
      do ++at;
      while (at < lineEnd && IsContinuation(all[at]));
    }
    return at;
  };
  // A few characters before the occurrence, then as much of the line as fits.
  size_t begin = back(offset, kPreviewCharacters / 4);
  const size_t end = forward(begin, kPreviewCharacters);
  if (end == lineEnd) begin = back(end, kPreviewCharacters);

  std::string preview;
  if (begin > lineBegin) preview += kEllipsis;
  preview.append(all.substr(begin, end - begin));
  if (end < lineEnd) preview += kEllipsis;
  // A query that holds a line break finds text across lines; the preview stays one line.
  std::replace_if(preview.begin(), preview.end(), IsLineBreak, ' ');
  return preview;
}

void MessageSearch::SetMode(DisplayMode mode) {
  if (mode == mode_) return;
  mode_ = mode;
  // Every kept text was made in the old mode.
  built_ = false;
  characterTexts_.clear();
  characterKnown_.clear();
}

}  // namespace msg
