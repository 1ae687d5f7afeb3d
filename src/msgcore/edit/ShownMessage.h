#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "msgcore/edit/ConversionCache.h"
#include "msgcore/platform/LargeBuffer.h"
#include "msgcore/text/DisplayMode.h"

namespace msg {

// A message as the memo shows it, remembering which game bytes produced each shown
// character.
//
// The conversions between the game's code and the display code are lossy: several
// game characters share one display character (髮 and 發 both show as 发), and some
// show only as question marks. Converting a whole memo back would change characters
// the user never touched. So Save compares the memo with what Show put there:
// characters still in place keep their original game bytes, and only inserted or
// changed ones are converted.
class ShownMessage {
 public:
  // Nothing shown, in `mode`: saved over, every character counts as typed.
  explicit ShownMessage(DisplayMode mode) : mode_(mode) {}

  // The display text of `game` (up to its first zero byte), converted character by
  // character exactly as GameToDisplay converts it in `mode`, as UTF-8 with the memo's
  // line breaks. A character whose display bytes are no GBK character, or are a
  // control character out of a two-byte code, shows as U+FFFD. Every caller that shows
  // a message makes it here, so a mode is passed in one place.
  //
  // In DisplayMode::Reading the text is Big5 read through code page 950 and made
  // simplified by cache.reading(), phrase by phrase, one character for one; a code that
  // Big5 holds no character for, or only a private-use one, shows as in
  // DisplayMode::Table. Throws MsgError ReadingUnavailable when the cache has no
  // ReadingConversion.
  static ShownMessage FromGame(std::string_view game, DisplayMode mode, ConversionCache& cache);
  // The same into this object in its mode, reusing its buffers: for showing many
  // messages in turn.
  void Show(std::string_view game, ConversionCache& cache);

  // FromGame(game, DisplayMode::Reading, cache).Text() written at `out`, which has room
  // for ReadingTextRoom(game.size()) bytes; returns its length. Made without the pieces
  // or the memo, for a caller that wants the text alone (msgtool's convert).
  static size_t ReadingText(std::string_view game, ConversionCache& cache, char* out);
  static size_t ReadingTextRoom(size_t gameBytes);

  // What FromGame(game, mode, cache).ToGame(ToMemoLineBreaks(text), cache) gives, made
  // without showing the message where that is quick: where `text` starts with the
  // message's Text() and anything after it is typed, the way most texts of an import
  // come (given back as dumped, or added to). A view of `game` itself where nothing
  // follows, else of `out`. Nothing where the message must be shown to tell: another
  // start, a zero byte in `game`, another mode than DisplayMode::Table, or a text that
  // ToGame would refuse (shown, the message gives the reasons).
  static std::optional<std::string_view> ToGameWithoutShowing(std::string_view game,
                                                              std::string_view text,
                                                              DisplayMode mode,
                                                              ConversionCache& cache,
                                                              std::string& out);

  // The mode the message was shown in, and the one its save converts typed text in.
  DisplayMode mode() const { return mode_; }
  const std::string& MemoText() const { return memoIsText_ ? text_ : memo_; }
  // The same text with the message's own line breaks, as msgtool dumps it; given back
  // to the memo it becomes MemoText() again.
  const std::string& Text() const { return text_; }
  const std::string& GameText() const { return game_; }
  // How many characters show as U+FFFD because their display bytes are no GBK text.
  size_t UnreadableCount() const { return unreadable_; }
  // How many characters show as the filler's two question marks: the code table has
  // no display character for them.
  size_t FillerCount() const { return fillers_; }

  // The game text for `memo`, a (possibly edited) copy of MemoText(). Unchanged
  // characters keep their bytes; changed and inserted ones go through the display
  // code and DisplayToGame in mode() (in DisplayMode::Full, a character that the table
  // cannot store but Big5 holds exactly takes its Big5 code). A typed line break (CR LF
  // in the memo) is stored as LF in a message whose breaks are all LF, as CR LF
  // otherwise. The text ends at its first U+0000.
  //
  // Throws MsgError: NotUtf8 for bytes that are not UTF-8; SaveRefused, naming the
  // first ten characters and their positions, when changed characters have no GBK
  // code or no counterpart in the game's code; DisplayTextTooLong when the text would
  // take more than 65,535 bytes in the display code.
  //
  // In DisplayMode::Reading each typed run, with the characters around it, is made
  // traditional by cache.reading() and written through code page 950: a character whose
  // traditional form Big5 lacks is stored as itself where Big5 holds it, and refused
  // (SaveRefused) otherwise; DisplayTextTooLong counts the game text's bytes.
  std::string ToGame(std::string_view memo, ConversionCache& cache) const;
  // The same into `game`, whose buffer is reused: for converting many texts in turn.
  // On a refusal `game` holds no useful text.
  void ToGame(std::string_view memo, ConversionCache& cache, std::string& game) const;

 private:
  // One character: its game bytes in game_ and what the memo shows for it (UTF-8) in
  // memo_. No allocation of its own, so that showing a message costs a few buffers.
  struct Piece {
    uint32_t gameBegin;
    uint32_t memoBegin;
    uint8_t gameLength;
    uint8_t memoLength;
    uint8_t flags;  // its length in the display code, and what it shows (ShownPiece.h)
  };
  // ToGame's steps (MemoMerge.cpp).
  struct Merge;
  void MarkUntouched(Merge& m) const;
  void MergeInto(Merge& m, std::string& game) const;
  void Refuse(Merge& m, size_t j, bool hasGbkCode) const;
  size_t SaveReading(Merge& m, size_t j, std::string& game) const;
  void TypedRunToTraditional(Merge& m, size_t j) const;
  size_t CodePointsBefore(size_t memoBytes) const;
  // Show's last step: the memo with its line breaks, where the text has any.
  void MakeMemo();
  void Finish(uint8_t anyFlags, size_t displayBytes);
  void ShowReading(std::string_view game, ConversionCache& cache);
  void ShowReadingWhole(std::string_view game, ConversionCache& cache);

  DisplayMode mode_;
  std::vector<Piece, UninitialisedAllocator<Piece>> pieces_;
  std::string memo_;  // the memo, unless it is the text itself
  bool memoIsText_ = true;
  std::string text_;
  std::string game_;
  std::vector<char> scratch_;  // where Show writes text_ first
  size_t unreadable_ = 0;
  size_t fillers_ = 0;
  size_t displayBytes_ = 0;  // the text's length in the display code
  // A typed line break follows the message's own: LF where every break is a lone LF,
  // else CR LF (the memo's).
  bool breaksAreLf_ = false;
};

}  // namespace msg
