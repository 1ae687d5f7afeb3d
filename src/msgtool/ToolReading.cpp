#include "msgtool/ToolReading.h"

#include "msgcore/error/MsgError.h"

namespace msgtool {

void RequireMode(msg::DisplayMode mode) {
  if (mode == msg::DisplayMode::Reading && !msg::ReadingConversion::Available()) {
    throw msg::MsgError(msg::ErrorKind::ReadingUnavailable, msg::ErrorDetails().Text("--table"));
  }
}

const msg::ReadingConversion& LoadedReading() {
  // A constructor that throws leaves it unmade: the next call tries again.
  static const msg::ReadingConversion reading;
  return reading;
}

msg::ConversionCache ToolCache() {
  if (!msg::ReadingConversion::Available()) return msg::ConversionCache();
  return msg::ConversionCache(&LoadedReading);
}

}  // namespace msgtool
