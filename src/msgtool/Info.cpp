#include <ostream>

#include "msgcore/format/MsgBlock.h"
#include "msgcore/format/MsgFile.h"
#include "msgtool/ToolCommands.h"

namespace msgtool {

int Info(const std::string& path, std::ostream& out) {
  const msg::MsgFileContent file = msg::ReadMsgFile(path);
  std::size_t messages = 0;
  if (file.IsStored()) messages = msg::CheckMsgBlock(file.Data, path);
  out << "state: " << (file.IsStored() ? "stored" : "compressed") << '\n'
      << "packed-size: " << file.PackedSize << '\n'
      << "unpacked-size: " << file.UnpackedSize << '\n';
  if (file.IsStored()) out << "messages: " << messages << '\n';
  return 0;
}

}  // namespace msgtool
