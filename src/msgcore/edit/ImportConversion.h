#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "msgcore/edit/ShownMessage.h"
#include "msgcore/error/MsgError.h"
#include "msgcore/text/DisplayMode.h"

namespace msg {

// One text for the message numbered `id`, as an import file gives it, and where: the
// line the entry starts on in formats that count lines, else the entry's place among
// the file's entries (both from 1; 0 when not known). The text is held by whoever made
// the replacement, for as long as it is used.
struct TextReplacement {
  int id = 0;
  std::string_view text;
  size_t line = 0;
  size_t entry = 0;
  // Set by a reader that has seen every byte of the text and found none below 0x20: no
  // line break and no U+0000 to look for.
  bool noControlBytes = false;
  // The text the entry was made from, as it was shown at export, where the file gives
  // one; held as `text` is.
  std::string_view source = {};
  bool hasSource = false;
};

// The checks and conversions of an import into a list of `count` messages, taken one
// replacement at a time, so that a reader need not hold the whole import file.
//
// The refusals come out as if the whole list had been checked first: the first
// replacement (in the order given) whose id is outside the list or given before
// (NoSuchMessage, DuplicateId), else the first whose text is longer than any message
// holds or holds U+0000 (TextTooLong, ZeroCharacter), else the first whose text does
// not convert. Each is ImportEntryRefused naming `source` and the entry, with the
// reason as its cause. A replacement after the first refusal is only checked, never
// converted.
//
// With `checkSources`, an entry that gives a source other than the message's text as
// shown now (line breaks aside) is not converted either; every such entry is counted,
// the first kListedSources named, in one SourceMismatch that comes after the refusals
// above and before a conversion's.
class ImportConversion {
 public:
  // Shows and converts through `cache`, which must outlive it.
  ImportConversion(size_t count, std::string source, std::string fileName, DisplayMode mode,
                   ConversionCache& cache, bool checkSources = true);

  static constexpr size_t kListedSources = 20;

  // Checks `r` and, while nothing has been refused, converts its text as if typed over
  // `current` (the message's game text) as Show shows it: the game text, valid until
  // the next call. Nothing when `r` is refused, or not converted after a refusal.
  std::optional<std::string_view> Take(const TextReplacement& r,
                                       const std::function<std::string_view(size_t)>& current);
  // After the last replacement: throws the refusal they earn, if any.
  void ThrowRefusal() const;

  // Every verdict on `r` alone, for a check that reports them all rather than the
  // first: its refusal (ImportEntryRefused, as Take would make it), or else the
  // warnings on what it would store (StoredAsOther, ControlCharacter). A source that
  // differs is kept for SourceRefusal instead, unlisted up to no cap. Ids are counted
  // as given, as Take counts them; Take and Verdict are not mixed on one object.
  std::vector<MsgError> Verdicts(const TextReplacement& r,
                                 const std::function<std::string_view(size_t)>& current);
  // The SourceMismatch of every source Verdicts found differing, if any.
  std::optional<MsgError> SourceRefusal() const;
  // The texts Take converted that the game keeps with other characters (StoredAsOther),
  // the first kListedWarnings of them, then one MoreStoredAsOther counting the rest, for
  // the caller to warn of.
  std::vector<MsgError> Warnings() const;

  static constexpr size_t kListedWarnings = 20;

 private:
  MsgError Refusal(const TextReplacement& r, const MsgError& why) const;
  // The warning that `game`, converted from `r`'s text, shows other characters.
  std::optional<MsgError> LossyWarning(const TextReplacement& r, std::string_view game);
  void KeepWarning(std::optional<MsgError> warning);
  // Whether `r`'s source is `old` as shown; counts and lists it when not.
  bool SourceHolds(const TextReplacement& r, std::string_view old);
  // The other DisplayMode (as its value) that shows `old` as `source`, or -1.
  int ModeShowing(std::string_view source, std::string_view old);

  // Where each id was given first, for DuplicateId.
  struct Given {
    bool given = false;
    size_t line = 0;
    size_t entry = 0;
  };
  std::vector<Given> given_;
  std::string source_;
  std::string fileName_;
  DisplayMode mode_;
  std::optional<MsgError> idRefusal_;    // NoSuchMessage, DuplicateId
  std::optional<MsgError> textRefusal_;  // TextTooLong, ZeroCharacter
  std::optional<MsgError> conversionRefusal_;
  bool checkSources_;
  bool listAllSources_ = false;
  std::vector<RefusedEntry> sourceRefused_;
  size_t sourceRefusedMore_ = 0;
  ConversionCache& cache_;
  std::vector<MsgError> warnings_;
  size_t unlistedWarnings_ = 0;
  ShownMessage shown_;   // one set of buffers for every message shown
  ShownMessage stored_;  // and for every converted text shown back
  std::string memo_;     // and for every text given
  std::string game_;     // and for every game text made
};

}  // namespace msg
