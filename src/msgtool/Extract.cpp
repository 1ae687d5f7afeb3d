#include <ostream>

#include "msgcore/MsgEditor.h"
#include "msgcore/MsgError.h"
#include "msgtool/ToolCommands.h"
#include "msgtool/ToolView.h"

namespace msgtool {

int Extract(const std::string& path, std::ostream& out) {
  ToolView view;
  msg::MsgEditor editor(view);
  editor.LoadFile(path);
  const bool done = editor.Extract();
  const std::string message = view.messages.empty() ? std::string() : view.messages.back();
  if (!done) throw msg::MsgError(message);
  out << message << '\n';
  return 0;
}

}  // namespace msgtool
