#pragma once

#include <memory>
#include <ostream>
#include <streambuf>
#include <string>
#include <vector>

#include "msgcore/platform/FileRewrite.h"

namespace msgtool {

// Where an export or an update writes: standard output, or a new file put in place
// only once all of it is written (FileReplacement). The content goes out a mebibyte
// at a time as it is made, never held whole: the memory an export takes is then that
// of its input and a buffer, however large its output.
// Refuses (ExportOverSource) an `outPath` that names the message file at `path`, under
// any spelling: the export would replace the file it reads.
void RefuseOutputOverSource(const std::string& path, const std::string& outPath);

class ExportOutput : public std::streambuf {
 public:
  // To `out` where `outPath` is empty, else to the file `outPath` (its temporary file
  // is made now: CannotCreateTemp).
  ExportOutput(const std::string& outPath, std::ostream& out);

  // Writes what is still held; for a file, puts it in place (throws as
  // FileReplacement::Commit). False where standard output failed.
  bool Finish();

 protected:
  int_type overflow(int_type ch) override;
  int sync() override;

 private:
  void Drain();

  std::ostream& out_;
  std::unique_ptr<msg::FileReplacement> file_;
  std::vector<char> buffer_;
};

}  // namespace msgtool
