#pragma once

#include <stdexcept>
#include <string>

namespace msg {

// Every failure the core reports reaches the user as the message of one of these:
// it names the file (or message number) and what is wrong, in the window's language.
class MsgError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// An index outside the message list, as the list itself reports it.
class ListIndexError : public MsgError {
 public:
  explicit ListIndexError(long long index)
      : MsgError("List index out of bounds (" + std::to_string(index) + ")") {}
};

// The text that an exception display shows: a full stop is added when the message's
// last character sorts after '.', so "(-1)" and "done." stay as they are.
std::string ExceptionDisplayText(const std::string& message);

}  // namespace msg
