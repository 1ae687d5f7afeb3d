#pragma once

#include <unicode/ucnv.h>

#include <memory>

namespace msg {

struct ConverterCloser {
  void operator()(UConverter* converter) const { ucnv_close(converter); }
};
// An ICU converter that closes itself.
using Converter = std::unique_ptr<UConverter, ConverterCloser>;

// Opens ICU's converter `name`, with `stop` also set to stop at the first character
// that has no mapping in either direction, so that nothing is ever substituted.
// Throws MsgError (ConverterUnavailable, naming the converter) when ICU cannot open it.
Converter OpenConverter(const char* name, bool stop = false);

}  // namespace msg
