#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "msgcore/text/CodePage.h"

// The reading mode's conversions between traditional and simplified Chinese, made from
// OpenCC's dictionaries: t2s to read the game's text, s2tw to save typed text. Both
// convert a text one character for one, so that each shown character still stands
// where its game character stood: a phrase whose conversion has another length than
// the phrase is converted character by character instead. Owned by whoever makes the
// object; each direction is loaded the first time it is used (a dump never saves, and
// saving needs the larger dictionaries), and the object may be shared by any number of
// callers and threads.
namespace msg {

class ReadingConversion {
 public:
  // Reads `folder`/t2s.json and `folder`/s2tw.json and finds the dictionaries each
  // names in `folder`, and nowhere else; loads them on first use. Throws MsgError
  // ReadingDataMissing (the file's path, what is wrong) when a configuration does not
  // read or a dictionary is not there, and ReadingUnavailable in a build without
  // OpenCC. A dictionary that is there but does not load throws ReadingDataMissing
  // from the first conversion in its direction, and again from the next.
  explicit ReadingConversion(const std::string& folder);
  // The same from the folder the build names (MSG_OPENCC_DATA_DIR): the system's OpenCC
  // data on Linux, the folder opencc beside the program on Windows.
  ReadingConversion();
  ~ReadingConversion();
  ReadingConversion(ReadingConversion&&) noexcept;
  ReadingConversion& operator=(ReadingConversion&&) noexcept;

  // Whether this build can read at all; where it cannot, the constructors throw.
  static bool Available();

  // Traditional to simplified, in place, each phrase read with the characters after it.
  void ToSimplified(std::vector<char32_t>& text) const;
  // Simplified to traditional (Taiwan's character forms, which Big5 holds), in place.
  // Where a phrase gives a character a form that Big5 lacks, the character's form alone
  // takes its place if Big5 holds that.
  void ToTraditional(std::vector<char32_t>& text) const;

  // The character that Big5 holds at the game's two-byte code `code` (first byte + 256
  // * second byte), to be read; 0 where it holds none, or a private-use one (its user
  // and extension areas), which the code table reads instead.
  static char32_t GameCharacter(uint16_t code) {
    const auto lead = static_cast<unsigned char>(code & 0xFF);
    if (!CodePage::IsLead(lead)) return 0;
    const char32_t c = CodePage::Game().Pair(lead, static_cast<unsigned char>(code >> 8));
    if (c == 0 || c == CodePage::kNoCharacter || c < 0x80) return 0;
    if ((c >= 0xE000 && c <= 0xF8FF) || c >= 0xF0000) return 0;
    return c;
  }

  // For a walk that shows a text piece by piece, where ToSimplified is one step (as
  // OpenCC's t2s is). What each game code shows by itself: a two-byte code's
  // GameCharacter, a byte below 0x80 that ASCII character, converted alone, as UTF-8 of
  // `length` bytes (in `utf8` where they are at most three). `length` 0: Big5 holds no
  // character there to be read (or the byte is none of ASCII's). `inWalk`: a phrase
  // may start with the character (or it reads as four bytes), so that it reads alone
  // only where the walk says so (MayStartPhrase, SimplifyMove).
  struct Shown {
    char utf8[3];
    uint8_t info;  // `length` in its low three bits, kInWalk for `inWalk`
    static constexpr uint8_t kInWalk = 0x08;
    size_t length() const { return info & 7u; }
    bool inWalk() const { return (info & kInWalk) != 0; }
  };
  // 65,536 of them by code (a byte below 0x100 by itself), loading the direction; or
  // nullptr where ToSimplified is more than one step and whole texts go through it.
  const Shown* ShownAlone() const;
  // One move of ToSimplified's walk at text[i] of text[0, n): the phrase that starts
  // there, or the character alone, converted in place; returns where the next move
  // starts. Moves from 0 to n give ToSimplified's text. Only where ShownAlone() is not
  // nullptr.
  size_t SimplifyMove(char32_t* text, size_t n, size_t i) const;
  // Whether a phrase of the walk may start with `first` followed by `second`: where not,
  // a move there reads `first` alone. Only where ShownAlone() is not nullptr.
  bool MayStartPhrase(char32_t first, char32_t second) const {
    const size_t bit = PairHash(first, second) >> pairShift_;
    return (pairBits_[bit / 64] >> (bit % 64) & 1) != 0;
  }
  // The hash whose top bits say where a phrase's first two characters put their bit
  // (MayStartPhrase): as many bits as the step's phrases need to leave most clear.
  static uint32_t PairHash(char32_t first, char32_t second) {
    return (static_cast<uint32_t>(first) * 0x9E3779B1u) ^
           (static_cast<uint32_t>(second) * 0x85EBCA77u);
  }
  // How many characters from a `c` at text[i] that move may read (at least 1).
  size_t MoveReach(char32_t c) const;

  // One conversion step: a character table and the phrases that read otherwise.
  struct Step;
  // The steps of one direction, loaded on first use.
  struct Direction;

 private:
  const Direction& Simplified() const;
  const Direction& Traditional() const;

  std::unique_ptr<Direction> toSimplified_;
  // The read direction's step's pair bits, once ShownAlone has loaded it.
  mutable const uint64_t* pairBits_ = nullptr;
  mutable unsigned pairShift_ = 0;
  std::unique_ptr<Direction> toTraditional_;
};

}  // namespace msg
