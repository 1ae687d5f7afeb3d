// Loads arbitrary bytes as a message file through the document, as the Load command
// does, then writes the parsed block back and parses that again: no sanitizer
// report, and a block the parser accepted survives a write and a parse unchanged.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "msgcore/edit/MsgDocument.h"
#include "msgcore/error/MsgError.h"
#include "msgcore/format/MsgBlock.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // An in-memory file, so the real load path (open, fstat, pread) runs.
  static const int fd = memfd_create("msgfile", 0);
  if (fd < 0) std::abort();
  if (ftruncate(fd, 0) != 0) std::abort();
  size_t done = 0;
  while (done < size) {
    ssize_t n = pwrite(fd, data + done, size - done, static_cast<off_t>(done));
    if (n <= 0) std::abort();
    done += static_cast<size_t>(n);
  }
  const std::string path = "/proc/self/fd/" + std::to_string(fd);

  msg::MsgDocument doc;
  try {
    doc.LoadMsgFile(path);
  } catch (const msg::MsgError&) {
    if (!doc.FileName.empty() || doc.ListVersion() != 0)
      std::abort();  // a failed load changes nothing
    return 0;
  }
  if (doc.state() == msg::MsgDocument::State::Stored) {
    if (doc.MsgList.size() != doc.MsgCount || doc.ListVersion() != 1) std::abort();
    const std::vector<uint8_t> block = msg::BuildMsgBlock(doc.MsgList);
    if (msg::ParseMsgBlock(block).MsgList != doc.MsgList) std::abort();
  }
  return 0;
}
