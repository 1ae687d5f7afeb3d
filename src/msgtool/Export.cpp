#include <ostream>

#include "msgcore/error/MsgError.h"
#include "msgcore/format/MsgBlock.h"
#include "msgcore/format/MsgFile.h"
#include "msgtool/CsvFile.h"
#include "msgtool/ExchangeFormat.h"
#include "msgtool/ExportOrigin.h"
#include "msgtool/ExportOutput.h"
#include "msgtool/ExportedMessages.h"
#include "msgtool/JsonFile.h"
#include "msgtool/PoFile.h"
#include "msgtool/ToolCommands.h"

namespace msgtool {

int Export(const std::string& path, const std::string& format, const std::string& outPath,
           std::ostream& out, std::ostream& err, msg::DisplayMode mode) {
  const ExchangeFormat chosen = ChooseFormat(format, outPath);
  RefuseOutputOverSource(path, outPath);
  // The file is read and every refusal made before anything is written: a file that
  // cannot be read leaves no output behind. The output then goes out as it is made; a
  // file is put in place once whole, so that a failed export never leaves half a file.
  const msg::ByteBuffer data = msg::ReadMessageBlock(path);
  const msg::MsgBlockView block = msg::ParseMsgBlockView(data, path);
  if (chosen == ExchangeFormat::Po) RefuseContextSeparators(block, mode);
  ExportOutput output(outPath, out);
  std::ostream made(&output);
  made.exceptions(std::ios::badbit);  // a failed write of the file throws its own failure
  switch (chosen) {
    case ExchangeFormat::Json: {
      const ExportOrigin origin = OriginOf(path, data, mode);
      WriteJson(block, mode, made, err, JsonSources::Written, &origin);
      break;
    }
    case ExchangeFormat::Po: {
      ExportedBatches batches(block, mode);
      WritePo(batches, path, made, OriginOf(path, data, mode));
      break;
    }
    case ExchangeFormat::Csv: {
      ExportedBatches batches(block, mode);
      WriteCsv(batches, made);
      break;
    }
  }
  return output.Finish() ? 0 : 1;
}

}  // namespace msgtool
