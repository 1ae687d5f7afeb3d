#pragma once

#include <iosfwd>
#include <string>

// The commands of msgtool. Each writes its result to `out`, and returns the process's
// exit code; a failure throws msg::MsgError, which main prints as one line.
namespace msgtool {

int Info(const std::string& path, std::ostream& out);
int Dump(const std::string& path, std::ostream& out, std::ostream& err);
// One text from `in` (up to its first zero byte) converted to the game's code
// (`to` is "game") or to the display code ("display"), written raw to `out`.
int Convert(const std::string& to, std::istream& in, std::ostream& out);
int Extract(const std::string& path, std::ostream& out);
int Import(const std::string& path, const std::string& jsonPath, std::ostream& out);

}  // namespace msgtool
