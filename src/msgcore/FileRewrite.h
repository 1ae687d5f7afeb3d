#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace msg {

// Rewrites an existing file so that it is never left half-written.
//
// The file is opened for update first: when that fails (read-only, missing, a folder,
// empty name) the result is false and nothing has been written. Otherwise its bytes are
// read, handed to `edit`, and the edited bytes go to a temporary file in the same
// folder, which is flushed to disk and renamed over the original. Unless `shortening`
// allows it, the edit may only grow the content: bytes past what it touches stay, and
// the file is never shortened. The new file keeps the old one's permissions; when `path` is a
// symbolic link, the file it points to is replaced and the link stays.
//
// Any failure after the open (read, write, flush, rename) throws MsgError naming the
// file (CannotRead, WriteFailed, CannotCreateTemp, CannotSetMode, CannotReplace, or
// whatever `edit` throws); the original is then untouched and the temporary file
// removed.
enum class Shortening {
  Refused,  // content cut by the edit is put back as it was
  Allowed,  // the file takes exactly the edited bytes (pack moves the tail forward)
};
bool RewriteFile(const std::string& path, const std::function<void(std::vector<uint8_t>&)>& edit,
                 Shortening shortening = Shortening::Refused);

// True when `path` names an existing file that can be opened for reading and writing.
bool CanOpenForUpdate(const std::string& path);

// Copies a whole file to `target`, replacing a file of that name, through the same
// write-flush-rename path. Throws MsgError naming the path that failed.
void CopyFileReplacing(const std::string& source, const std::string& target);

}  // namespace msg
