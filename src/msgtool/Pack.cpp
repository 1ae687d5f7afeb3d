#include <ostream>

#include "msgcore/edit/MsgEditor.h"
#include "msgtool/ToolCommands.h"

namespace msgtool {

int Pack(const std::string& path, std::ostream& out) {
  msg::MsgEditor editor;
  editor.LoadFile(path);
  msg::CommandResult result = editor.Pack();
  if (!result.Done()) throw std::move(*result.refusal);
  out << result.report << '\n';
  return 0;
}

}  // namespace msgtool
