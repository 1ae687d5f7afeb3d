#pragma once

#include <memory>
#include <string>
#include <vector>

// The reading mode's conversions between traditional and simplified Chinese, made from
// OpenCC's dictionaries: t2s to read the game's text, s2tw to save typed text. Both
// convert a text one character for one, so that each shown character still stands
// where its game character stood: a phrase whose conversion has another length than
// the phrase is converted character by character instead. Loaded once, by whoever owns
// the object; it is only read afterwards and may be shared by any number of callers.
namespace msg {

class ReadingConversion {
 public:
  // Loads `folder`/t2s.json and `folder`/s2tw.json, each with the dictionaries it
  // names. Throws MsgError ReadingDataMissing (the configuration's path, OpenCC's
  // words) when one does not load, and ReadingUnavailable in a build without OpenCC.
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

  // One conversion step: a character table and the phrases that read otherwise.
  struct Step;

 private:
  std::vector<std::unique_ptr<Step>> toSimplified_;
  std::vector<std::unique_ptr<Step>> toTraditional_;
};

}  // namespace msg
