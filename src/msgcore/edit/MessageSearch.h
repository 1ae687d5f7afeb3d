#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "msgcore/edit/MsgDocument.h"
#include "msgcore/edit/SearchIndex.h"
#include "msgcore/text/DisplayMode.h"

namespace msg {

// Finds text in the display texts of a document's messages, as Show shows them
// (ShownMessage::Text), in UTF-8. Each message is converted once; its display text is
// kept (SearchIndex) until its game text changes, so that a search of every message
// costs one scan of the kept texts. Unless the search is exact, A-Z and a-z match each
// other and, once given the reading mode's data, so do the simplified and traditional
// forms of a character (VariantFolding); every other character matches only itself.
//
// The document must outlive the search; the search follows its MsgList as it changes.
// It is used on one thread; a search on another runs over a Snapshot.
class MessageSearch {
 public:
  explicit MessageSearch(const MsgDocument& doc) : doc_(doc) {}

  // Every message whose display text holds `query`, in number order; none for an empty
  // query.
  std::vector<SearchHit> FindAll(std::string_view query, SearchOptions options = {});
  // The first message after `from` whose display text holds `query`, going round from
  // the last message to the first and ending with `from` itself; -1 when none does.
  // A `from` outside the list starts at the first message.
  int FindNext(std::string_view query, int from, SearchOptions options = {});
  // Searches the texts as `mode` shows them from now on.
  void SetMode(DisplayMode mode);
  // The reading mode's conversion, and the folding made from it (either may be empty):
  // without a conversion the reading mode refuses (ReadingUnavailable), without a
  // folding only letters fold.
  void SetReading(std::shared_ptr<const ReadingConversion> reading,
                  std::shared_ptr<const VariantFolding> folding);
  // What a search that is not exact takes for the same.
  const VariantFolding& folding() const;
  // The display text of message `number` as it is searched.
  std::string_view DisplayTextOf(int number);

  // What a search on another thread needs, taken on this one: the index when it is up
  // to date, else a copy of the game texts to make it from (the document may change
  // meanwhile) and the index to take unchanged texts from.
  struct Snapshot {
    std::shared_ptr<const SearchIndex> index;
    std::vector<std::string> games;
    SearchIndex::Setup setup;
    std::shared_ptr<const SearchIndex> previous;
    // The index, made here when it is not: on any thread, once. Nothing once `cancel`
    // is set; throws as SearchIndex::Make.
    std::shared_ptr<const SearchIndex> Index(const std::atomic<bool>* cancel = nullptr);
  };
  Snapshot Take();
  // An index that a Snapshot made, kept for the searches after it where it has the
  // setup they use (one made from an older list still gives its unchanged texts).
  void Adopt(std::shared_ptr<const SearchIndex> index);

  // A preview holds at most this many characters of its line, besides the ellipses
  // that mark a cut.
  static constexpr size_t kPreviewCharacters = SearchIndex::kPreviewCharacters;

 private:
  bool UpToDate() const;
  // The index brought up to the document's MsgList.
  const SearchIndex& Current();

  const MsgDocument& doc_;
  SearchIndex::Setup setup_;
  std::shared_ptr<const SearchIndex> index_;
};

}  // namespace msg
