#include "msgedit/WritePolicy.h"

// Windows has no file-size limit signal: a write that does not fit already fails.
void KeepWritesPastSizeLimitAsErrors() {}
