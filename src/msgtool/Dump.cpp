/*
 * Reads the message block at a path, parses it and writes it as JSON in the given display mode,
 * then flushes.
 */
#include <ostream>
#include <string>

#include "msgcore/format/MsgBlock.h"
#include "msgcore/format/MsgFile.h"
#include "msgtool/JsonFile.h"
#include "msgtool/ToolCommands.h"

namespace msgtool {

int Dump(const std::string& path, std::ostream& out, std::ostream& err, msg::DisplayMode mode) {
  const msg::ByteBuffer data = msg::ReadMessageBlock(path);
  WriteJson(msg::ParseMsgBlockView(data, path), mode, out, err);
  out.flush();
  return 0;
}

}  // namespace msgtool
