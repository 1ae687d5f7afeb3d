/*
 * Turns a list of messages into searchable display text and answers searches over it. Make lays
 * the texts end to end in two parallel strings, plain and folded, each text closed by a zero byte,
 * and starts_ records where each begins. A SearchQuery prepares its pattern the same way, so one
 * scan can run across message borders; MessageAt turns the offset it finds into a message number
 * and Preview cuts out the line around it. Offsets found in the folded string are used in the
 * plain one, so the two must keep equal lengths.
 */
#include "msgcore/edit/SearchIndex.h"

#include <algorithm>

#include "msgcore/edit/ConversionCache.h"
#include "msgcore/edit/ShownMessage.h"
#include "msgcore/text/CharacterCode.h"
#include "msgcore/text/VariantFolding.h"

namespace msg {
namespace {

constexpr size_t kTwoByteCodes = 65536;
constexpr char kEllipsis[] = "\xE2\x80\xA6";  // U+2026
// How many messages a build converts between looks at its cancel flag.
constexpr size_t kCancelStride = 512;

// UTF-8 marks the bytes after a character's first with the top bits 10: in the ellipsis above,
// 0xE2 begins the character, 0x80 and 0xA6 continue it.
bool IsContinuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }
bool IsLineBreak(char c) { return c == '\r' || c == '\n'; }

// The display texts of messages, as Show shows them. In the table's modes a character
// shows the same wherever it stands, so each character's text is made once, by two-byte
// code, then by the byte of a one-byte character; the reading mode reads by phrase,
// so there a whole message is shown.
class DisplayTexts {
 public:
  explicit DisplayTexts(const SearchIndex::Setup& setup)
      : mode_(setup.mode),
        cache_(setup.reading ? ConversionCache(*setup.reading) : ConversionCache()),
        shown_(setup.mode) {}

  void Append(std::string& out, std::string_view game) {
    if (mode_ == DisplayMode::Reading) {
      shown_.Show(game, cache_);
      out += shown_.Text();
      return;
    }
    // The reading branch leaves this cut to Show; here it must come before the walk, since a zero
    // byte is what separates texts in the index.
    game = game.substr(0, game.find('\0'));
    for (size_t i = 0; i < game.size();) {
      const size_t length = NextCharacter(game, i, TextCode::Game).length;
      out += CharacterText(game.substr(i, length));
      i += length;
    }
  }

 private:
  const std::string& CharacterText(std::string_view gameCharacter) {
    // Allocated at the first character, so the reading mode never pays for these tables. They are
    // not resized again, which keeps the returned reference valid.
    if (characterTexts_.empty()) {
      characterTexts_.resize(kTwoByteCodes + 256);
      characterKnown_.resize(kTwoByteCodes + 256);
    }
    const auto first = static_cast<unsigned char>(gameCharacter[0]);
    // Single bytes get slots after all two-byte codes: 0x41 takes 65536 + 65 = 65601.
    const size_t slot = gameCharacter.size() == 2
                            ? CharacterCode(first, static_cast<unsigned char>(gameCharacter[1]))
                            : kTwoByteCodes + first;
    if (!characterKnown_[slot]) {
      characterTexts_[slot] = ShownMessage::FromGame(gameCharacter, mode_, cache_).Text();
      characterKnown_[slot] = true;
    }
    return characterTexts_[slot];
  }

  DisplayMode mode_;
  ConversionCache cache_;
  ShownMessage shown_;
  std::vector<std::string> characterTexts_;
  std::vector<bool> characterKnown_;
};

}  // namespace

SearchQuery::SearchQuery(std::string_view query, SearchOptions options,
                         const VariantFolding& folding)
    : folding_(folding),
      exact_(options.exact),
      searchable_(!query.empty() && query.find('\0') == std::string_view::npos),
      pattern_(exact_ ? std::string(query) : folding.Folded(query)) {
  // A byte not found before the pattern's last place lets the window move by the whole length. For
  // "abcab" the loop leaves a at 1, b at 3 and c at 2, later places overwriting earlier ones. The
  // last byte is left out of the loop because its skip would be 0 and the search would stand
  // still.
  shift_.fill(pattern_.size());
  for (size_t i = 0; i + 1 < pattern_.size(); ++i) {
    shift_[static_cast<unsigned char>(pattern_[i])] = pattern_.size() - 1 - i;
  }
}

size_t SearchQuery::FindPrepared(std::string_view text, size_t from) const {
  const size_t m = pattern_.size();
  // An empty pattern is not searchable, so m - 1 below cannot wrap; the length test does the same
  // for text.size() - m.
  if (!searchable_ || text.size() < m) return std::string_view::npos;
  const char last = pattern_[m - 1];
  const char* const p = text.data();
  const char* const q = pattern_.data();
  for (size_t at = from; at <= text.size() - m;) {
    const char end = p[at + m - 1];
    if (end == last && std::equal(q, q + m - 1, p + at)) return at;
    at += shift_[static_cast<unsigned char>(end)];
  }
  return std::string_view::npos;
}

size_t SearchQuery::FindIn(std::string_view text) const {
  if (exact_) return FindPrepared(text, 0);
  // The offset counts bytes of the folded copy; it fits `text` only because folding keeps every
  // byte's place.
  return FindPrepared(folding_.Folded(text), 0);
}

std::shared_ptr<const SearchIndex> SearchIndex::Make(std::vector<std::string> games, Setup setup,
                                                     const SearchIndex* previous,
                                                     const std::atomic<bool>* cancel) {
  std::shared_ptr<SearchIndex> index(new SearchIndex);
  index->setup_ = std::move(setup);
  // Setups compare their shared pointers by address, so an equal table loaded separately still
  // means converting everything again.
  if (previous != nullptr && !(previous->setup_ == index->setup_)) previous = nullptr;
  const VariantFolding& folding = index->folding();
  DisplayTexts texts(index->setup_);
  std::string& all = index->all_;
  std::string& folded = index->folded_;
  std::vector<size_t>& starts = index->starts_;
  if (previous != nullptr) {
    all.reserve(previous->all_.size() + previous->all_.size() / 8);
    folded.reserve(all.capacity());
  }
  starts.reserve(games.size() + 1);
  for (size_t n = 0; n < games.size(); ++n) {
    // Looked at for n = 0, 512, 1024 and so on; a flag set after the last look no longer stops the
    // build.
    if (cancel != nullptr && n % kCancelStride == 0 && cancel->load(std::memory_order_relaxed)) {
      return nullptr;
    }
    starts.push_back(all.size());
    // Messages are matched by number: one inserted at the front shifts the rest, and those are
    // converted again unless their new number held the same bytes.
    if (previous != nullptr && n < previous->games_.size() && previous->games_[n] == games[n]) {
      // With its zero byte.
      const size_t begin = previous->starts_[n], length = previous->starts_[n + 1] - begin;
      all.append(previous->all_, begin, length);
      folded.append(previous->folded_, begin, length);
      continue;
    }
    const size_t begin = all.size();
    texts.Append(all, games[n]);
    folding.AppendFolded(std::string_view(all).substr(begin), folded);
    all.push_back('\0');
    folded.push_back('\0');
  }
  // One more start than messages, so starts_[n + 1] - 1 is the end of the last text too, and an
  // empty list still has starts_[0].
  starts.push_back(all.size());
  index->games_ = std::move(games);
  return index;
}

const VariantFolding& SearchIndex::folding() const {
  return setup_.folding ? *setup_.folding : VariantFolding::LettersOnly();
}

bool SearchIndex::MadeFrom(const std::vector<std::string>& list) const { return games_ == list; }

std::string_view SearchIndex::DisplayTextOf(int number) const {
  if (number < 0 || number >= Count()) return {};
  const size_t begin = starts_[static_cast<size_t>(number)];
  return std::string_view(all_).substr(begin, starts_[static_cast<size_t>(number) + 1] - 1 - begin);
}

void SearchIndex::FindIn(const SearchQuery& query, int first, int end,
                         std::vector<SearchHit>& hits) const {
  first = std::clamp(first, 0, Count());
  // Clamped against the clamped `first`, so a reversed range becomes an empty one.
  end = std::clamp(end, first, Count());
  // A match cannot run past its message's zero byte, so the messages after `end`
  // need not be cut off to stay out of it.
  const std::string_view text = Searched(query).substr(0, starts_[static_cast<size_t>(end)]);
  for (size_t at = query.FindPrepared(text, starts_[static_cast<size_t>(first)]);
       at != std::string_view::npos;) {
    const int number = MessageAt(at);
    hits.push_back({number, Preview(number, at, query.size())});
    // Going on from the next message's start gives one hit per message, however often the query
    // occurs in it.
    at = query.FindPrepared(text, starts_[static_cast<size_t>(number) + 1]);
  }
}

int SearchIndex::FindNext(const SearchQuery& query, int from) const {
  if (from < 0 || from >= Count()) from = -1;
  const std::string_view text = Searched(query);
  // With from = -1 this is starts_[0], so the first search already covers the whole list.
  const size_t after = starts_[static_cast<size_t>(from + 1)];
  size_t at = query.FindPrepared(text, after);
  if (at == std::string_view::npos) {
    at = query.FindPrepared(text, 0);
    // With from = 1, a hit before starts_[2] lies in message 0 or 1; anything later was ruled out
    // by the first search.
    if (at >= after) return -1;  // npos too
  }
  return MessageAt(at);
}

int SearchIndex::MessageAt(size_t offset) const {
  // With starts 0, 4, 9, offset 4 gives the entry 9 at index 2, hence message 1. Each text's zero
  // byte keeps the starts strictly rising, even for empty texts.
  const auto next = std::upper_bound(starts_.begin(), starts_.end(), offset);
  return static_cast<int>(next - starts_.begin()) - 1;
}

std::string SearchIndex::Preview(int number, size_t offset, size_t length) const {
  const std::string_view all(all_);
  const size_t textBegin = starts_[static_cast<size_t>(number)];
  const size_t textEnd = starts_[static_cast<size_t>(number) + 1] - 1;
  size_t lineBegin = offset;
  while (lineBegin > textBegin && !IsLineBreak(all[lineBegin - 1])) --lineBegin;
  // Starts at the match's end, so line breaks inside the match do not end the line.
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
  // The line's end came first, so the unused room goes to the front. In a line of 100 characters
  // with the hit at 95, begin moves from 85 to 60; with the hit at 50 the cut stays 40 to 80.
  if (end == lineEnd) begin = back(end, kPreviewCharacters);

  std::string preview;
  if (begin > lineBegin) preview += kEllipsis;
  preview.append(all.substr(begin, end - begin));
  if (end < lineEnd) preview += kEllipsis;
  // A query that holds a line break finds text across lines; the preview stays one line.
  std::replace_if(preview.begin(), preview.end(), IsLineBreak, ' ');
  return preview;
}

}  // namespace msg
