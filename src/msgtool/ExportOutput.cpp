/*
 * Gathers an export's bytes in one buffer and passes them on when it fills, on a flush and at the
 * end. A null file_ sends them to the given stream, otherwise they go to the replacement file.
 * Finish must come last: nothing else here commits the file, and bytes still buffered are lost
 * without it.
 */
#include "msgtool/ExportOutput.h"

#include <cstdint>
#include <filesystem>
#include <span>

#include "msgcore/error/MsgError.h"
#include "msgtool/PathName.h"

namespace msgtool {
namespace {

constexpr size_t kBufferBytes = size_t{1} << 20;

}  // namespace

void RefuseOutputOverSource(const std::string& path, const std::string& outPath) {
  std::error_code ec;
  // An output that does not exist yet gives false instead of throwing, because ec takes the error,
  // so a new file passes.
  if (!outPath.empty() && std::filesystem::equivalent(PathOf(path), PathOf(outPath), ec)) {
    throw msg::MsgError(msg::ErrorKind::ExportOverSource, msg::ErrorDetails().Path(outPath));
  }
}

ExportOutput::ExportOutput(const std::string& outPath, std::ostream& out)
    : out_(out), buffer_(kBufferBytes) {
  if (!outPath.empty()) file_ = std::make_unique<msg::FileReplacement>(outPath);
  setp(buffer_.data(), buffer_.data() + buffer_.size());
}

void ExportOutput::Drain() {
  const auto size = static_cast<size_t>(pptr() - pbase());
  if (size != 0) {
    if (file_) {
      file_->Append({reinterpret_cast<const uint8_t*>(pbase()), size});
    } else {
      out_.write(pbase(), static_cast<std::streamsize>(size));
    }
  }
  setp(buffer_.data(), buffer_.data() + buffer_.size());
}

ExportOutput::int_type ExportOutput::overflow(int_type ch) {
  Drain();
  // Drain has just emptied the buffer, so ch fits; eof carries no character and only drains.
  if (!traits_type::eq_int_type(ch, traits_type::eof())) {
    *pptr() = traits_type::to_char_type(ch);
    pbump(1);
  }
  return traits_type::not_eof(ch);
}

int ExportOutput::sync() {
  Drain();
  return 0;
}

bool ExportOutput::Finish() {
  Drain();
  if (file_) {
    file_->Commit();
    return true;
  }
  out_.flush();
  return static_cast<bool>(out_);
}

}  // namespace msgtool
