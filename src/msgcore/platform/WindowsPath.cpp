/*
 * Converts between UTF-8 and UTF-16 with two calls each way: the first counts the units, the
 * second fills a string of that size.
 */
#include "msgcore/platform/WindowsPath.h"

#include <windows.h>

#include <cerrno>

#include "msgcore/error/MsgError.h"

namespace msg {

std::wstring WidePath(const std::string& path) {
  if (path.empty()) return {};
  const int size = static_cast<int>(path.size());
  // The length is passed explicitly, so no terminating zero is counted: the two bytes of é give a
  // count of 1.
  const int count =
      ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path.data(), size, nullptr, 0);
  if (count <= 0) throw MsgError(ErrorKind::CannotRead, ErrorDetails().Path(path).System(EILSEQ));
  std::wstring wide(static_cast<size_t>(count), L'\0');
  ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path.data(), size, wide.data(), count);
  return wide;
}

std::string Utf8FromWide(const std::wstring& text) {
  if (text.empty()) return {};
  const int size = static_cast<int>(text.size());
  const int count =
      ::WideCharToMultiByte(CP_UTF8, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
  // A failed count yields an empty string, whereas WidePath throws.
  std::string narrow(static_cast<size_t>(count > 0 ? count : 0), '\0');
  if (count > 0) {
    ::WideCharToMultiByte(CP_UTF8, 0, text.data(), size, narrow.data(), count, nullptr, nullptr);
  }
  return narrow;
}

}  // namespace msg
