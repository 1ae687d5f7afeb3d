#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "msgcore/text/DisplayMode.h"
#include "msgcore/text/Utf8.h"

namespace msg {

class ReadingConversion;
struct ShownPiece;
struct TypedPiece;

// What showing and saving messages reuse from one message to the next: what each game
// character shows and what each typed character becomes in DisplayMode::Table, each
// worked out the first time (a text repeats a few thousand characters over and over),
// and the buffers of a save. Whoever shows and saves many messages owns one (the
// editor, a dump, a search) and passes it to ShownMessage; one is never used by two
// threads at once.
//
// What a character shows stays the same once the code tables are loaded, and only
// then: before, the tables hand out nothing, and nothing is kept.
//
// The reading mode converts through a ReadingConversion that the owner loads once and
// hands to the cache; a cache made without one refuses that mode.
class ConversionCache {
 public:
  ConversionCache();
  // `reading` must outlive the cache.
  explicit ConversionCache(const ReadingConversion& reading);
  // The conversion that `load` gives, asked for the first time the reading mode is
  // used and kept after: for a caller that loads it only when a text needs it.
  explicit ConversionCache(const ReadingConversion& (*load)());
  ~ConversionCache();
  ConversionCache(ConversionCache&&) noexcept;
  ConversionCache& operator=(ConversionCache&&) noexcept;

  // What each game character shows in `mode`, by character code (a one-byte character,
  // a cut-off lead byte among them, by its byte: no two-byte code has a zero second
  // byte, since a text ends at its first zero); an entry not yet worked out has
  // memoLength 0. Nothing outside DisplayMode::Table or before the tables are loaded.
  ShownPiece* ShownPieces(DisplayMode mode);
  // What typed characters became when last typed, kTypedSlots of them found by the
  // code point's low bits (TypedConversion.h), under the same conditions.
  TypedPiece* TypedPieces(DisplayMode mode);

  // The reading mode's conversion; throws MsgError ReadingUnavailable when the cache
  // was made without one.
  const ReadingConversion& reading() const;
  // Whether it was made with one (or with its loader): reading() then gives it.
  bool HasReading() const { return reading_ != nullptr || load_ != nullptr; }

  // A save's buffers, kept from call to call: a file's import saves every message.
  struct Buffers {
    std::vector<CodePoint> now;  // the typed text's code points
    std::vector<uint32_t> before, after;
    std::vector<size_t> pieceStart;  // index in `before` of each piece's first one
    std::vector<std::ptrdiff_t> untouchedAt;
    std::string memo;  // a text with the memo's line breaks
    // The reading mode's characters: of every piece shown in turn, or of a typed run
    // with the characters around it; and what each typed one becomes.
    std::vector<char32_t> points;
    std::vector<char32_t> traditional;
  };
  Buffers& buffers() { return buffers_; }

 private:
  struct Free {
    void operator()(ShownPiece* p) const;
  };
  std::unique_ptr<ShownPiece[], Free> shown_;  // 65,536 entries, made on first use
  std::unique_ptr<TypedPiece[]> typed_;        // kTypedSlots entries, made on first use
  mutable const ReadingConversion* reading_ = nullptr;
  const ReadingConversion& (*load_)() = nullptr;
  Buffers buffers_;
};

}  // namespace msg
