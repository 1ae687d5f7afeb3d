/*
 * Prints the closing line of a file rewrite and, when that line is lost, throws an error that
 * carries the path and the backup, with the output failure nested inside as its cause.
 */
#include "msgtool/WrittenReport.h"

#include <cerrno>
#include <ostream>

#include "msgcore/error/MsgError.h"
#include "msgtool/CheckedOutput.h"

namespace msgtool {

void ReportWritten(std::ostream& out, const std::string& report, const std::string& path,
                   const std::string& backup) {
  out << report << '\n';
  // Until the flush, a short line may only sit in the buffer, and a full disk would go unnoticed
  // by the test below.
  out.flush();
  // The first failed write's errno, where msgtool's checked output kept it.
  const auto* checked = dynamic_cast<const CheckedOutput*>(out.rdbuf());
  const bool failed = checked != nullptr ? checked->failed() : !out;
  if (!failed) return;
  const int err = checked != nullptr ? checked->error() : EIO;
  throw msg::MsgError(msg::ErrorKind::FailedAfterWrite, msg::ErrorDetails().Path(path).Text(backup),
                      msg::MsgError(msg::ErrorKind::OutputFailed, msg::ErrorDetails().System(err)));
}

}  // namespace msgtool
