#pragma once

#include <iosfwd>
#include <string>

#include "msgcore/DisplayMode.h"

// The commands of msgtool. Each writes its result to `out`, and returns the process's
// exit code; a failure throws msg::MsgError, which main prints as one line.
namespace msgtool {

int Info(const std::string& path, std::ostream& out);
// The texts are shown, and imported texts saved, in `mode`.
int Dump(const std::string& path, std::ostream& out, std::ostream& err, msg::DisplayMode mode);
// One text from `in` (up to its first zero byte) converted to the game's code
// (`to` is "game") or to the display code ("display") in `mode`, written raw to `out`.
int Convert(const std::string& to, std::istream& in, std::ostream& out, msg::DisplayMode mode);
int Extract(const std::string& path, std::ostream& out);
int Import(const std::string& path, const std::string& jsonPath, std::ostream& out,
           msg::DisplayMode mode);

}  // namespace msgtool
