#include "msgedit/WritePolicy.h"

#include <csignal>

// Past `ulimit -f` a write raises SIGXFSZ; ignored, the write fails with EFBIG.
void KeepWritesPastSizeLimitAsErrors() { std::signal(SIGXFSZ, SIG_IGN); }
