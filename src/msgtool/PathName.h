#pragma once

#include <filesystem>
#include <string>

#ifdef _WIN32
#include "msgcore/platform/WindowsPath.h"
#endif

namespace msgtool {

// A path from the command line (UTF-8 on every system) as std::filesystem takes it,
// and back. On Windows a narrow string would be read in the ANSI code page instead.
inline std::filesystem::path PathOf(const std::string& utf8) {
#ifdef _WIN32
  return std::filesystem::path(msg::WidePath(utf8));
#else
  return std::filesystem::path(utf8);
#endif
}

inline std::string Utf8Of(const std::filesystem::path& path) {
#ifdef _WIN32
  return msg::Utf8FromWide(path.wstring());
#else
  return path.string();
#endif
}

}  // namespace msgtool
