#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "msgcore/edit/MsgEditor.h"
#include "msgcore/error/MsgError.h"
#include "msgcore/text/DisplayMode.h"

namespace msg {

// The messages a replacement looks at: one message, or every message of the list.
struct ReplaceScope {
  static ReplaceScope AllMessages() { return {}; }
  static ReplaceScope Message(int number) { return {number}; }

  std::optional<int> message;  // none: every message
};

// Where one occurrence of the text looked for stands in a message's memo text, and
// where its replacement stands in the new text: byte offsets.
struct ReplaceHit {
  size_t before = 0;
  size_t after = 0;
};

// A message that holds the text looked for: its memo text as Show showed it, the same
// text with every occurrence replaced, and where each occurrence stands.
struct ReplacedMessage {
  int number = 0;
  std::string before;
  std::string after;
  std::vector<ReplaceHit> hits;  // in the order they stand
};

// One hit as a person reads it: the stretch of its line around it, before and after
// the replacement, with an ellipsis where the line goes on and a space for each line
// break, so that it fits one row.
struct HitPreview {
  std::string before;
  std::string after;
};

// What applying a replacement did to one message that held the text.
struct ReplaceVerdict {
  int number = 0;
  size_t hits = 0;                  // the occurrences replaced, or that would have been
  bool changed = false;             // the message's game text changed: saved, unwritten until Write
  std::optional<MsgError> refusal;  // why its save refused; the message is as it was
};

// Find and replace in the messages as the memo shows them (ShownMessage::MemoText). The
// text is found exactly as given, every character (a letter's case too) matching only
// itself, left to right and without overlaps; since both sides are UTF-8, an
// occurrence always starts and ends on whole characters.
//
// Each changed message is saved through the editor's own Save, as if the memo had been
// edited: characters outside the occurrences keep their game bytes, the message is
// marked until Write, and Undo save takes the replacement back as one Save.
class MessageReplace {
 public:
  // `find` and `replacement` are UTF-8 (a `find` that is not finds nothing); a line
  // break in either (LF, CR LF or a lone CR) is the memo's CR LF.
  MessageReplace(std::string_view find, std::string_view replacement);

  // False when there is nothing to find: then no message holds it.
  bool HasFind() const { return !find_.empty(); }
  // True when a replacement would change the texts: the two texts differ.
  bool Changes() const { return find_ != replacement_; }

  // `memo` (a memo text, of message `number`) with every occurrence replaced; nothing
  // where it holds none.
  std::optional<ReplacedMessage> ReplaceIn(std::string_view memo, int number) const;

  // The messages of `scope` that hold the text, in number order, each as editor.Show
  // shows it in `mode`. Throws as Show: ListIndexOutOfBounds for a number outside the
  // list, ReadingUnavailable.
  std::vector<ReplacedMessage> Find(MsgEditor& editor, ReplaceScope scope, DisplayMode mode) const;

  // Replaces the text in every message of `scope` that holds it now: each new memo text
  // goes through editor.Save over what Show showed in `mode`. A message whose new text
  // its save refuses (a character the game cannot store, a text too long) stays as it
  // was, and the others are saved all the same. One verdict for each message that held
  // the text, in number order. Throws as Find, having saved the messages before.
  std::vector<ReplaceVerdict> Apply(MsgEditor& editor, ReplaceScope scope, DisplayMode mode) const;

  // Hit `hit` of `message`, which ReplaceIn or Find made with this replacement, as a
  // person reads it: up to kContextCharacters of its line on each side, and whole any
  // other occurrence that the stretch reaches into.
  HitPreview Preview(const ReplacedMessage& message, size_t hit) const;
  static constexpr size_t kContextCharacters = 10;

 private:
  // Calls `each(number, shown)` for every message of `scope`, shown in `mode`.
  template <typename Each>
  static void ForEachShown(MsgEditor& editor, ReplaceScope scope, DisplayMode mode, Each each);

  std::string find_;
  std::string replacement_;
};

}  // namespace msg
