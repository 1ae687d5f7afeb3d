// A build without OpenCC (MSG_READING off): the reading mode refuses.
#include "msgcore/error/MsgError.h"
#include "msgcore/text/ReadingConversion.h"
#include "msgcore/text/ReadingConversionStep.h"

namespace msg {

ReadingConversion::ReadingConversion(const std::string&) {
  throw MsgError(ErrorKind::ReadingUnavailable);
}
ReadingConversion::ReadingConversion() { throw MsgError(ErrorKind::ReadingUnavailable); }

bool ReadingConversion::Available() { return false; }

std::vector<std::unique_ptr<ReadingConversion::Step>> LoadSteps(
    const ReadingConversion::Direction&) {
  throw MsgError(ErrorKind::ReadingUnavailable);
}

}  // namespace msg
