/*
 * Builds the record of which message file an export was made from, and fills the same record back
 * in from text, one field at a time. OriginOf has the block checked before it is hashed, so a
 * malformed block throws and yields no record. RequireSameMode compares a recorded display name
 * through DisplayName, the function that OriginOf writes it with, so the two cannot drift apart.
 */
#include "msgtool/ExportOrigin.h"

#include <array>
#include <charconv>

#include "msgcore/error/MsgError.h"
#include "msgcore/format/BlockDigest.h"
#include "msgcore/format/MsgBlock.h"
#include "msgtool/ExportedMessages.h"
#include "msgtool/PathName.h"

namespace msgtool {

std::string BlockHash(std::span<const uint8_t> block) {
  const std::array<uint64_t, 2> digest = msg::BlockDigest(block);
  std::string bytes(16, '\0');
  // Takes each word from its top byte down, whatever the host's byte order: k = 0 shifts digest[0]
  // by 56, k = 7 by 0, and k = 8 starts on digest[1] at 56 again.
  for (size_t k = 0; k < 16; ++k) bytes[k] = static_cast<char>(digest[k / 8] >> (56 - 8 * (k % 8)));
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

ExportOrigin OriginOf(const std::string& path, std::span<const uint8_t> data,
                      msg::DisplayMode mode) {
  const uint16_t messages = msg::CheckMsgBlock(data, path);
  return {Utf8Of(PathOf(path).filename()), messages, BlockHash(data),
          std::string(DisplayName(mode))};
}

bool SetOriginField(ExportOrigin& origin, std::string_view key, std::string_view value) {
  if (key == kOriginFileKey) {
    origin.file = value;
  } else if (key == kOriginMessagesKey) {
    // Without a leading digit, or past 64 bits, the count keeps the value it had; "12x" stores 12.
    // The key counts as known either way.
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
