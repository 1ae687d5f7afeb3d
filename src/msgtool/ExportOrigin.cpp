#include "msgtool/ExportOrigin.h"

#include <charconv>

#include "msgcore/error/MsgError.h"
#include "msgcore/format/MsgBlock.h"
#include "msgcore/format/MsgFile.h"
#include "msgtool/ExportedMessages.h"
#include "msgtool/PathName.h"

namespace msgtool {

std::string BlockHash(std::string_view block) {
  uint64_t hash = 0xcbf29ce484222325u;
  for (const char c : block) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 0x100000001b3u;
  }
  std::string bytes(8, '\0');
  for (size_t k = 0; k < 8; ++k) bytes[k] = static_cast<char>(hash >> (56 - 8 * k));
  return Hex(bytes);
}

std::string_view DisplayName(msg::DisplayMode mode) {
  switch (mode) {
    case msg::DisplayMode::Table:
      return "table";
    case msg::DisplayMode::Full:
      return "full";
    case msg::DisplayMode::Reading:
      break;
  }
  return "reading";
}

void RequireSameMode(std::string_view display, const std::string& inPath, msg::DisplayMode mode) {
  for (const msg::DisplayMode m :
       {msg::DisplayMode::Table, msg::DisplayMode::Full, msg::DisplayMode::Reading}) {
    if (m == mode || display != DisplayName(m)) continue;
    // The texts were shown otherwise: sources and typed characters alike would be read
    // in the wrong mode, so the fix is the option, not the file.
    throw msg::MsgError(msg::ErrorKind::OtherDisplayMode, msg::ErrorDetails()
                                                              .Path(inPath)
                                                              .Have(static_cast<uint64_t>(m))
                                                              .Need(static_cast<uint64_t>(mode)));
  }
}

ExportOrigin OriginOf(const std::string& path, msg::DisplayMode mode) {
  return OriginOf(path, msg::ReadMessageBlock(path), mode);
}

ExportOrigin OriginOf(const std::string& path, const msg::ByteBuffer& data, msg::DisplayMode mode) {
  const msg::MsgBlockView block = msg::ParseMsgBlockView(data, path);
  const std::string_view bytes(reinterpret_cast<const char*>(data.data()), data.size());
  return {Utf8Of(PathOf(path).filename()), block.MsgList.size(), BlockHash(bytes),
          std::string(DisplayName(mode))};
}

bool SetOriginField(ExportOrigin& origin, std::string_view key, std::string_view value) {
  if (key == kOriginFileKey) {
    origin.file = value;
  } else if (key == kOriginMessagesKey) {
    std::from_chars(value.data(), value.data() + value.size(), origin.messages);
  } else if (key == kOriginHashKey) {
    origin.blockHash = value;
  } else if (key == kOriginDisplayKey) {
    origin.display = value;
  } else {
    return false;
  }
  return true;
}

}  // namespace msgtool
