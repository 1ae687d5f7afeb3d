#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "msgcore/text/DisplayMode.h"

// The messages of a file as every export format writes them.
namespace msgtool {

struct ExportedMessage {
  size_t id = 0;
  std::string text;  // as the editor shows it, UTF-8, lines separated by LF
  std::string game;  // the message's bytes in the game's code
  // Some characters show as "??" or U+FFFD: the text alone does not say what they are.
  bool lossy = false;
};

// Every message of the file at `path`, shown in `mode` (a compressed one is unpacked
// in memory; the file is only read). Throws MsgError as the file's read and parse do.
std::vector<ExportedMessage> ExportedMessages(const std::string& path, msg::DisplayMode mode);

// The game bytes as lowercase hex digits, as dump's "hex" field writes them; the
// second form appends them to `out`.
std::string Hex(std::string_view bytes);
void AppendHex(std::string& out, std::string_view bytes);

}  // namespace msgtool
