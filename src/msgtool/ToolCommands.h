#pragma once

#include <iosfwd>
#include <string>

#include "msgcore/platform/LockWait.h"
#include "msgcore/text/DisplayMode.h"

// The commands of msgtool. Each writes its result to `out`, and returns the process's
// exit code; a failure throws msg::MsgError, which main prints as one line. Those that
// rewrite the file wait for its lock as `wait` says.
namespace msgtool {

int Info(const std::string& path, std::ostream& out);
// The texts are shown, and imported texts saved, in `mode`.
int Dump(const std::string& path, std::ostream& out, std::ostream& err, msg::DisplayMode mode);
// One text from `in` (up to its first zero byte) converted to the game's code
// (`to` is "game") or to the display code ("display") in `mode`, written raw to `out`.
// To the game's code, a display character that the code table cannot store (no row,
// nor in DisplayMode::Full the code pages) is refused with SaveRefused and nothing is
// written, unless `lossy`, which keeps its bytes as they are.
int Convert(const std::string& to, std::istream& in, std::ostream& out, msg::DisplayMode mode,
            bool lossy);
int Extract(const std::string& path, std::ostream& out, const msg::LockWait& wait = {});
// Replaces texts with those of `inPath`, in the format `format` names, or else its
// extension names (ExchangeFormat.h); typed characters are saved in `mode`. Entries
// whose source is not the message's text now are refused, unless `force`.
// A file that records another block than `path` holds is noted on `err` first.
int Import(const std::string& path, const std::string& inPath, const std::string& format,
           std::ostream& out, std::ostream& err, msg::DisplayMode mode, bool force,
           const msg::LockWait& wait = {});
// Every verdict that import would give on the texts of `inPath` for `path`, printed
// on `out`, refusals and warnings alike, with a summary line; writes nothing. Returns
// 1 when any entry would be refused, else 0.
int Check(const std::string& path, const std::string& inPath, const std::string& format,
          std::ostream& out, msg::DisplayMode mode);
// Every message of `path` in `format` (or the format of `outPath`'s extension), to
// `outPath` or, when it is empty, to `out`; the texts are shown in `mode`.
int Export(const std::string& path, const std::string& format, const std::string& outPath,
           std::ostream& out, std::ostream& err, msg::DisplayMode mode);
// Writes to `outPath` (or `out`) the export of `path` in the format of `oldPath` (PO
// or CSV, or `format`), with every translation of `oldPath` carried to the message it
// was made for (UpdateNeedsSource for JSON); the counts go to `out`, or to `err` when
// the result does.
int Update(const std::string& oldPath, const std::string& path, const std::string& format,
           const std::string& outPath, std::ostream& out, std::ostream& err, msg::DisplayMode mode);
// Compresses a stored file in place, keeping the original as FILE.bak.
int Pack(const std::string& path, std::ostream& out, const msg::LockWait& wait = {});

}  // namespace msgtool
