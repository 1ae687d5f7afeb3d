#include <filesystem>
#include <ostream>
#include <sstream>

#include "msgcore/error/MsgError.h"
#include "msgcore/format/MsgBlock.h"
#include "msgcore/format/MsgFile.h"
#include "msgcore/platform/FileRewrite.h"
#include "msgtool/CsvFile.h"
#include "msgtool/ExchangeFormat.h"
#include "msgtool/ExportOrigin.h"
#include "msgtool/ExportedMessages.h"
#include "msgtool/JsonFile.h"
#include "msgtool/PathName.h"
#include "msgtool/PoFile.h"
#include "msgtool/ToolCommands.h"

namespace msgtool {

int Export(const std::string& path, const std::string& format, const std::string& outPath,
           std::ostream& out, std::ostream& err, msg::DisplayMode mode) {
  const ExchangeFormat chosen = ChooseFormat(format, outPath);
  std::error_code ec;
  if (!outPath.empty() && std::filesystem::equivalent(PathOf(path), PathOf(outPath), ec)) {
    throw msg::MsgError(msg::ErrorKind::ExportOverSource, msg::ErrorDetails().Path(outPath));
  }
  // The whole export is made before anything is written: a file that cannot be read
  // leaves no output behind.
  std::ostringstream made;
  switch (chosen) {
    case ExchangeFormat::Json: {
      const msg::ByteBuffer data = msg::ReadMessageBlock(path);
      const ExportOrigin origin = OriginOf(path, data, mode);
      WriteJson(msg::ParseMsgBlockView(data, path), mode, made, err, JsonSources::Written, &origin);
      break;
    }
    case ExchangeFormat::Po:
      WritePo(ExportedMessages(path, mode), path, made, OriginOf(path, mode));
      break;
    case ExchangeFormat::Csv:
      WriteCsv(ExportedMessages(path, mode), made);
      break;
  }
  const std::string bytes = std::move(made).str();
  if (outPath.empty()) {
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.flush();
    return out ? 0 : 1;
  }
  // Flushed and renamed into place, so that a failed export never leaves half a file.
  msg::WriteFileReplacing(outPath, std::vector<uint8_t>(bytes.begin(), bytes.end()));
  return 0;
}

}  // namespace msgtool
