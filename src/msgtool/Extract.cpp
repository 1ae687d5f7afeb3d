#include <ostream>

#include "msgcore/edit/MsgEditor.h"
#include "msgtool/ToolCommands.h"
#include "msgtool/WrittenReport.h"

namespace msgtool {

int Extract(const std::string& path, std::ostream& out, const msg::LockWait& wait) {
  msg::MsgEditor editor;
  editor.SetLockWait(wait);
  editor.LoadFile(path);
  // Only the file is wanted: the editor never splits the block into its texts.
  msg::CommandResult result = editor.Extract(msg::AfterExtract::Close);
  if (!result.Done()) throw std::move(*result.refusal);
  ReportWritten(out, result.report, path, path + ".old");
  return 0;
}

}  // namespace msgtool
