#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "msgcore/text/DisplayMode.h"

namespace msg {

class ReadingConversion;
class VariantFolding;

// A message whose display text holds what was looked for.
struct SearchHit {
  int number = 0;       // the message number
  std::string preview;  // the line holding the first occurrence, cut around it when long
};

struct SearchOptions {
  // Only the very characters typed: no other case of a letter, no other form of a
  // character (后 finds no 後).
  bool exact = false;
};

// A text to find, made ready for searching: folded as the options ask, with its table
// of skips (Boyer-Moore-Horspool over bytes, which on UTF-8 matches whole characters).
class SearchQuery {
 public:
  SearchQuery(std::string_view query, SearchOptions options, const VariantFolding& folding);

  // Whether it can be found at all: not empty, no U+0000 (a display text holds none).
  bool Searchable() const { return searchable_; }
  bool exact() const { return exact_; }
  size_t size() const { return pattern_.size(); }
  // Where the query first stands in `text`, already folded as the query is, at or after
  // `from`; npos when nowhere.
  size_t FindPrepared(std::string_view text, size_t from) const;
  // Where it first stands in `text` as a search sees it (folded unless exact), in bytes
  // of `text`; npos when nowhere. For marking a hit in a text shown elsewhere.
  size_t FindIn(std::string_view text) const;

 private:
  const VariantFolding& folding_;
  bool exact_;
  bool searchable_;
  std::string pattern_;
  std::array<size_t, 256> shift_{};
};

// The display texts of a list of messages as one mode shows them (ShownMessage::Text,
// UTF-8), plain and folded, with what each was made from. Made once and then only
// read, so that a search on any thread can use it while the list it was made from
// changes on another; a newer list makes a new index, which takes the texts of the
// messages that stayed the same from the old one.
class SearchIndex {
 public:
  struct Setup {
    DisplayMode mode = DisplayMode::Table;
    // The reading mode's conversion; without it that mode refuses (ReadingUnavailable).
    std::shared_ptr<const ReadingConversion> reading;
    // What a search that is not exact takes for the same; without it, letters only.
    std::shared_ptr<const VariantFolding> folding;
    bool operator==(const Setup&) const = default;
  };

  // The index of `games` (up to each one's first zero byte) as `setup` shows them,
  // taking unchanged messages' texts from `previous` where it has the same setup.
  // Nothing once `cancel` is set. Throws what ShownMessage::FromGame throws.
  static std::shared_ptr<const SearchIndex> Make(std::vector<std::string> games, Setup setup,
                                                 const SearchIndex* previous = nullptr,
                                                 const std::atomic<bool>* cancel = nullptr);

  const Setup& setup() const { return setup_; }
  const VariantFolding& folding() const;
  // Whether it was made from exactly `list`.
  bool MadeFrom(const std::vector<std::string>& list) const;
  int Count() const { return static_cast<int>(games_.size()); }
  std::string_view DisplayTextOf(int number) const;

  // The hits among messages `first` to `end` − 1, one per message in number order,
  // appended to `hits`.
  void FindIn(const SearchQuery& query, int first, int end, std::vector<SearchHit>& hits) const;
  // The first message after `from` that holds the query, going round from the last to
  // the first and ending with `from` itself; -1 when none does. A `from` outside the
  // list starts at the first message.
  int FindNext(const SearchQuery& query, int from) const;

  // A preview holds at most this many characters of its line, besides the ellipses
  // that mark a cut.
  static constexpr size_t kPreviewCharacters = 40;

 private:
  SearchIndex() = default;
  int MessageAt(size_t offset) const;
  std::string Preview(int number, size_t offset, size_t length) const;
  std::string_view Searched(const SearchQuery& query) const {
    return query.exact() ? all_ : folded_;
  }

  Setup setup_;
  std::vector<std::string> games_;  // each message's game text as it was converted
  // The display texts in number order, each followed by a zero byte, which no display
  // text holds; starts_[n] is where message n's begins, starts_.back() is the end.
  // folded_ is all_ folded, byte for byte in the same places.
  std::string all_;
  std::string folded_;
  std::vector<size_t> starts_;
};

}  // namespace msg
