/*
 * Opens ICU converters by name and reports ICU's failure codes as MsgError.
 */
#include "msgcore/IcuConverter.h"

#include <unicode/ucnv_err.h>

#include <string>

#include "msgcore/MsgError.h"

namespace msg {

Converter OpenConverter(const char* name, bool stop) {
  UErrorCode status = U_ZERO_ERROR;
  Converter opened(ucnv_open(name, &status));
  if (U_SUCCESS(status) && stop) {
    // ICU calls do nothing once status holds a failure, so the single check below covers the open
    // and both callback settings.
    ucnv_setFromUCallBack(opened.get(), UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr,
                          &status);
    ucnv_setToUCallBack(opened.get(), UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
  }
  if (U_FAILURE(status)) {
    throw MsgError(ErrorKind::ConverterUnavailable,
                   ErrorDetails().Text(std::string(name) + "：" + u_errorName(status)));
  }
  return opened;
}

}  // namespace msg
