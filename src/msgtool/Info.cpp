#include <ostream>

#include "msgcore/format/MsgFile.h"
#include "msgtool/ToolCommands.h"

namespace msgtool {

int Info(const std::string& path, std::ostream& out) {
  // Only what it reports is read: a file of gigabytes takes as long as a small one.
  const msg::MsgFileSummary file = msg::ReadMsgFileSummary(path);
  out << "state: " << (file.IsStored() ? "stored" : "compressed") << '\n'
      << "packed-size: " << file.PackedSize << '\n'
      << "unpacked-size: " << file.UnpackedSize << '\n';
  if (file.IsStored()) out << "messages: " << file.MsgCount << '\n';
  return 0;
}

}  // namespace msgtool
