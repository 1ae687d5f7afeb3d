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
// Replaces texts with those of `inPath`, in the format `format` names, or else its
// extension names (ExchangeFormat.h).
int Import(const std::string& path, const std::string& inPath, const std::string& format,
           std::ostream& out);
// Every message of `path` in `format` (or the format of `outPath`'s extension), to
// `outPath` or, when it is empty, to `out`.
int Export(const std::string& path, const std::string& format, const std::string& outPath,
           std::ostream& out, std::ostream& err);
// Compresses a stored file in place, keeping the original as FILE.bak.
int Pack(const std::string& path, std::ostream& out);

}  // namespace msgtool
