#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "msgcore/edit/ConversionCache.h"
#include "msgcore/edit/MsgDocument.h"
#include "msgcore/text/DisplayMode.h"

namespace msg {

// A message whose display text holds what was looked for.
struct SearchHit {
  int number = 0;       // the message number
  std::string preview;  // the line holding the first occurrence, cut around it when long
};

// Finds text in the display texts of a document's messages, as Show shows them
// (ShownMessage::Text), in UTF-8. Each message is converted once; its display text is
// kept until its game text changes, so that a search of every message costs one scan
// of the kept texts. A-Z and a-z match each other; every other character matches only
// itself.
//
// The document must outlive the search; the search follows its MsgList as it changes.
class MessageSearch {
 public:
  explicit MessageSearch(const MsgDocument& doc) : doc_(doc) {}

  // Every message whose display text holds `query`, in number order; none for an empty
  // query.
  std::vector<SearchHit> FindAll(std::string_view query);
  // The first message after `from` whose display text holds `query`, going round from
  // the last message to the first and ending with `from` itself; -1 when none does.
  // A `from` outside the list starts at the first message.
  int FindNext(std::string_view query, int from);
  // Searches the texts as `mode` shows them from now on.
  void SetMode(DisplayMode mode);
  // The display text of message `number` as it is searched.
  std::string_view DisplayTextOf(int number);

  // A preview holds at most this many characters of its line, besides the ellipses
  // that mark a cut.
  static constexpr size_t kPreviewCharacters = 40;

 private:
  // Brings the kept display texts up to the document's MsgList.
  void Refresh();
  void AppendDisplayText(std::string& out, std::string_view game);
  const std::string& CharacterText(std::string_view gameCharacter);
  int MessageAt(size_t offset) const;
  std::string Preview(int number, size_t offset, size_t length) const;

  const MsgDocument& doc_;
  DisplayMode mode_ = DisplayMode::Table;
  ConversionCache cache_;
  bool built_ = false;
  uint64_t listVersion_ = 0;
  std::vector<std::string> games_;  // each message's game text as it was converted
  // The display texts in number order, each followed by a zero byte, which no display
  // text holds; starts_[n] is where message n's begins, starts_.back() is the end.
  std::string all_;
  std::vector<size_t> starts_;
  // Each character's display text, by two-byte code, then by the byte of a one-byte
  // character; made on first use. A character shows the same wherever it stands.
  std::vector<std::string> characterTexts_;
  std::vector<bool> characterKnown_;
};

}  // namespace msg
