#pragma once

#include <iosfwd>
#include <string>

namespace msgtool {

// Writes `report`, what a rewrite of `path` did, as a line on `out` and flushes it. Where
// that fails the file is new all the same: the failure (FailedAfterWrite) says that
// `path` was written and where its backup `backup` is, then that the report was lost.
void ReportWritten(std::ostream& out, const std::string& report, const std::string& path,
                   const std::string& backup);

}  // namespace msgtool
