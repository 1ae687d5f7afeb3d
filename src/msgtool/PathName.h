#pragma once

#include <filesystem>
#include <string>

#include "msgcore/platform/FileSystem.h"

namespace msgtool {

// A path from the command line (UTF-8 on every system) as std::filesystem takes it,
// and back. On Windows a narrow string would be read in the ANSI code page instead.
inline std::filesystem::path PathOf(const std::string& utf8) { return msg::NativePath(utf8); }

inline std::string Utf8Of(const std::filesystem::path& path) { return msg::Utf8Path(path); }

}  // namespace msgtool
