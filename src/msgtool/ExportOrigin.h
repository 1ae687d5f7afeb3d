#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "msgcore/text/DisplayMode.h"

// What an export file records of the message file it was made from, so that an import
// can tell a translation of this file from one of another file or another version: the
// PO header's X-Msgtool-* fields, the first JSON item's keys of the same names. CSV
// records none: its source column tells the texts apart.
namespace msgtool {

struct ExportOrigin {
  std::string file;       // the message file's name, without its folder
  uint64_t messages = 0;  // how many messages it held
  std::string blockHash;  // BlockHash of its message block; empty where not comparable
  std::string display;    // "reading", "table" or "full"
};

// The names under which PO headers and JSON items record each field.
inline constexpr std::string_view kOriginFileKey = "X-Msgtool-File";
inline constexpr std::string_view kOriginMessagesKey = "X-Msgtool-Messages";
// The hash's key names its function: an export made with another function (the
// byte-wise FNV-1a 64 of earlier versions, "X-Msgtool-Block-FNV1a64") carries another
// key, read as no hash at all rather than as a block that differs.
inline constexpr std::string_view kOriginHashKey = "X-Msgtool-Block-Digest128";
inline constexpr std::string_view kOriginDisplayKey = "X-Msgtool-Display";

// msg::BlockDigest of `block`, as 32 lowercase hex digits: the same on every system,
// for the same bytes.
std::string BlockHash(std::span<const uint8_t> block);

// The origin of the message file at `path` as export records it in `mode`, from
// `data`, its message block already read: the file is not read again. Throws MsgError
// as the block's parse does.
ExportOrigin OriginOf(const std::string& path, std::span<const uint8_t> data,
                      msg::DisplayMode mode);

// The name of `mode` in an origin.
std::string_view DisplayName(msg::DisplayMode mode);

// Throws MsgError OtherDisplayMode (naming `inPath`) when `display`, an origin's field
// as read, names another mode than `mode`. A field that names no mode (an empty one,
// a hand-written one) is left to the check of each entry's source.
void RequireSameMode(std::string_view display, const std::string& inPath, msg::DisplayMode mode);

// Records `value` under `key` in `origin`, read from a file as text; other keys, and
// a message count that is no number, are left aside. Returns whether `key` is one of
// the origin's.
bool SetOriginField(ExportOrigin& origin, std::string_view key, std::string_view value);

}  // namespace msgtool
