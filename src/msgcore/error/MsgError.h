#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "msgcore/error/ErrorKind.h"

namespace msg {

// How an LS11 decode ended (codec/Ls11.h). Declared here without its values, so that the
// ground floor includes nothing above it.
enum class Ls11End : uint8_t;

// One character that Save could not store, and why (NoGbkCode, or NoGameCode when its
// display code has no counterpart in the game's code).
struct RefusedCharacter {
  size_t position = 0;  // counted in characters from 1
  std::string text;     // the character, UTF-8
  uint32_t codePoint = 0;
  bool hasGbkCode = false;
  std::string storedAs = {};  // StoredAsOther: the character the game's code keeps instead
};

// One entry of an import whose source is not the message's text as it stands.
struct RefusedEntry {
  size_t line = 0;   // as TextReplacement gives it
  size_t entry = 0;  // as TextReplacement gives it
  int64_t id = 0;
  std::string given;    // the entry's source, shortened
  std::string current;  // the message's text now, shortened
  // The DisplayMode (as its value) in which the source is the message's text, where it
  // is not in the mode imported in; -1 when in none.
  int otherMode = -1;
};

// The facts a failure carries; each kind uses the few that ErrorKind.h names beside it.
// Set with the chained setters: ErrorDetails().Path(p).System(errno).
struct ErrorDetails {
  std::string path;     // the file concerned
  int64_t number = 0;   // a message number, an index or an id
  size_t position = 0;  // a character's or an item's place, counted from 1
  size_t line = 0;      // a line of a text file, counted from 1
  int systemError = 0;  // errno of the failed system call
  uint64_t have = 0;    // how many bytes (or messages) there are
  uint64_t need = 0;    // how many there should be, or may be at most
  uint64_t offset = 0;  // an offset in a file or block, or a byte's value
  std::string text;     // a character, or another component's own words
  uint32_t codePoint = 0;
  Ls11End end{};                             // Ls11End::OutputFull
  std::vector<RefusedCharacter> characters;  // the first ones refused
  size_t more = 0;                           // how many more were refused
  std::vector<RefusedEntry> entries;         // the first entries refused

  ErrorDetails& Path(std::string p) {
    path = std::move(p);
    return *this;
  }
  ErrorDetails& Number(int64_t n) {
    number = n;
    return *this;
  }
  ErrorDetails& Position(size_t p) {
    position = p;
    return *this;
  }
  ErrorDetails& Line(size_t l) {
    line = l;
    return *this;
  }
  ErrorDetails& System(int err) {
    systemError = err;
    return *this;
  }
  ErrorDetails& Have(uint64_t n) {
    have = n;
    return *this;
  }
  ErrorDetails& Need(uint64_t n) {
    need = n;
    return *this;
  }
  ErrorDetails& Offset(uint64_t n) {
    offset = n;
    return *this;
  }
  ErrorDetails& Text(std::string t) {
    text = std::move(t);
    return *this;
  }
  ErrorDetails& CodePoint(uint32_t c) {
    codePoint = c;
    return *this;
  }
  ErrorDetails& End(Ls11End e) {
    end = e;
    return *this;
  }
};

// Every failure that the core reports: a kind, its details and, for a failure that
// stopped a larger step, the failure that caused it. what() is ErrorSentence's text,
// made the first time it is asked for.
class MsgError : public std::exception {
 public:
  explicit MsgError(ErrorKind kind, ErrorDetails details = {});
  MsgError(ErrorKind kind, ErrorDetails details, const MsgError& cause);

  ErrorKind kind() const { return kind_; }
  const ErrorDetails& details() const { return shared_->details; }
  // The failure inside, or nullptr.
  const MsgError* cause() const { return cause_.get(); }
  const char* what() const noexcept override;

 private:
  // Shared: exceptions are copied, and every copy makes the sentence at most once.
  struct Shared {
    ErrorDetails details;
    std::once_flag made;
    std::string text;
  };
  ErrorKind kind_;
  std::shared_ptr<Shared> shared_;
  std::shared_ptr<const MsgError> cause_;
};

// The sentence a person reads for `error`. The report wing makes it (ErrorText.cpp).
std::string ErrorSentence(const MsgError& error);

// The text that an exception display shows: a full stop is added when the message's
// last character sorts after '.', so "(-1)" and "done." stay as they are.
std::string ExceptionDisplayText(const std::string& message);

}  // namespace msg
