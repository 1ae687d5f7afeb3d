#include <ostream>

#include "msgcore/edit/MsgEditor.h"
#include "msgtool/ToolCommands.h"
#include "msgtool/WrittenReport.h"

namespace msgtool {

int Pack(const std::string& path, std::ostream& out, const msg::LockWait& wait) {
  msg::MsgEditor editor;
  editor.SetLockWait(wait);
  // The block is packed as the file holds it: its texts need no list.
  editor.LoadFile(path, msg::MsgDocument::ListTexts::No);
  msg::CommandResult result = editor.Pack();
  if (!result.Done()) throw std::move(*result.refusal);
  // A block that packing would not make smaller stays as it was: nothing was written.
  if (editor.document().state() != msg::MsgDocument::State::Compressed) {
    out << result.report << '\n';
    return 0;
  }
  ReportWritten(out, result.report, path, path + ".bak");
  return 0;
}

}  // namespace msgtool
