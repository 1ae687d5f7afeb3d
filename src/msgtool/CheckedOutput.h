#pragma once

#include <array>
#include <cerrno>
#include <streambuf>

#include "msgtool/ToolPlatform.h"

namespace msgtool {

// A stream buffer over a file descriptor that keeps the errno of its first failed
// write: every later write is dropped, and failed() tells the command's end that
// its output was not all written, whenever the loss happened (a command may flush
// halfway).
class CheckedOutput : public std::streambuf {
 public:
  explicit CheckedOutput(int fd) : fd_(fd) {
    setp(buffer_.data(), buffer_.data() + buffer_.size());
  }
  CheckedOutput(const CheckedOutput&) = delete;
  CheckedOutput& operator=(const CheckedOutput&) = delete;

  bool failed() const { return failed_; }
  // errno of the first failed write (EIO when the system gave none).
  int error() const { return error_; }

 protected:
  int_type overflow(int_type ch) override {
    if (!Drain()) return traits_type::eof();
    if (!traits_type::eq_int_type(ch, traits_type::eof())) {
      *pptr() = traits_type::to_char_type(ch);
      pbump(1);
    }
    return traits_type::not_eof(ch);
  }
  int sync() override { return Drain() ? 0 : -1; }

 private:
  bool Drain() {
    const char* next = pbase();
    while (!failed_ && next < pptr()) {
      const std::ptrdiff_t n = WriteSome(fd_, next, static_cast<size_t>(pptr() - next));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        failed_ = true;
        error_ = n < 0 ? errno : EIO;
        break;
      }
      next += n;
    }
    setp(buffer_.data(), buffer_.data() + buffer_.size());
    return !failed_;
  }

  int fd_;
  bool failed_ = false;
  int error_ = 0;
  std::array<char, 65536> buffer_{};
};

}  // namespace msgtool
