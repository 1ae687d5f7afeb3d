#include <ostream>

#include "msgcore/MsgEditor.h"
#include "msgtool/ToolCommands.h"

namespace msgtool {

int Extract(const std::string& path, std::ostream& out) {
  msg::MsgEditor editor;
  editor.LoadFile(path);
  msg::CommandResult result = editor.Extract();
  if (!result.Done()) throw std::move(*result.refusal);
  out << result.report << '\n';
  return 0;
}

}  // namespace msgtool
