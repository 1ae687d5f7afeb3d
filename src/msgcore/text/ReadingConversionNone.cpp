// A build without OpenCC (the Windows one, for now): the reading mode refuses.
#include "msgcore/error/MsgError.h"
#include "msgcore/text/ReadingConversion.h"

namespace msg {

struct ReadingConversion::Step {};

ReadingConversion::ReadingConversion(const std::string&) {
  throw MsgError(ErrorKind::ReadingUnavailable);
}
ReadingConversion::ReadingConversion() { throw MsgError(ErrorKind::ReadingUnavailable); }
ReadingConversion::~ReadingConversion() = default;
ReadingConversion::ReadingConversion(ReadingConversion&&) noexcept = default;
ReadingConversion& ReadingConversion::operator=(ReadingConversion&&) noexcept = default;

bool ReadingConversion::Available() { return false; }

// No object of this build exists to call them on.
void ReadingConversion::ToSimplified(std::vector<char32_t>&) const {}
void ReadingConversion::ToTraditional(std::vector<char32_t>&) const {}

}  // namespace msg
