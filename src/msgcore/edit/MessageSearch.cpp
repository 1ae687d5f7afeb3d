/*
 * Searches run over an immutable index that is brought up to date lazily: the setters only change
 * setup_, and the next search remakes the index if the setup or the document's list differs from
 * what it was made with. For another thread, Take hands out the index or the material for one,
 * Snapshot::Index makes it there, and Adopt brings it back.
 */
#include "msgcore/edit/MessageSearch.h"

#include <utility>

#include "msgcore/text/VariantFolding.h"

namespace msg {

std::vector<SearchHit> MessageSearch::FindAll(std::string_view query, SearchOptions options) {
  std::vector<SearchHit> hits;
  if (query.empty()) return hits;
  const SearchIndex& index = Current();
  // Prepared with the index's own folding, so that query and kept texts fold alike.
  const SearchQuery prepared(query, options, index.folding());
  if (prepared.Searchable()) index.FindIn(prepared, 0, index.Count(), hits);
  return hits;
}

int MessageSearch::FindNext(std::string_view query, int from, SearchOptions options) {
  if (query.empty()) return -1;
  const SearchIndex& index = Current();
  const SearchQuery prepared(query, options, index.folding());
  return prepared.Searchable() ? index.FindNext(prepared, from) : -1;
}

void MessageSearch::SetMode(DisplayMode mode) { setup_.mode = mode; }

void MessageSearch::SetReading(std::shared_ptr<const ReadingConversion> reading,
                               std::shared_ptr<const VariantFolding> folding) {
  setup_.reading = std::move(reading);
  setup_.folding = std::move(folding);
}

const VariantFolding& MessageSearch::folding() const {
  return setup_.folding ? *setup_.folding : VariantFolding::LettersOnly();
}

std::string_view MessageSearch::DisplayTextOf(int number) {
  return Current().DisplayTextOf(number);
}

bool MessageSearch::UpToDate() const {
  return index_ && index_->setup() == setup_ && index_->MadeFrom(doc_.MsgList);
}

const SearchIndex& MessageSearch::Current() {
  // The old index stays in index_ while Make draws on it, and remains there if Make throws.
  if (!UpToDate()) index_ = SearchIndex::Make(doc_.MsgList, setup_, index_.get());
  return *index_;
}

MessageSearch::Snapshot MessageSearch::Take() {
  Snapshot snapshot;
  snapshot.setup = setup_;
  if (UpToDate()) {
    snapshot.index = index_;
  } else {
    snapshot.games = doc_.MsgList;
    snapshot.previous = index_;
  }
  return snapshot;
}

void MessageSearch::Adopt(std::shared_ptr<const SearchIndex> index) {
  // Drops the null of a cancelled build, and an index overtaken by SetMode or SetReading.
  if (index && index->setup() == setup_) index_ = std::move(index);
}

std::shared_ptr<const SearchIndex> MessageSearch::Snapshot::Index(const std::atomic<bool>* cancel) {
  if (!index) {
    // Gives the copied texts away, so a cancelled build needs a new Snapshot.
    index = SearchIndex::Make(std::move(games), setup, previous.get(), cancel);
    previous.reset();
  }
  return index;
}

}  // namespace msg
