#pragma once

#include <string>

namespace msg {

// The core's paths are UTF-8 on every system; the Windows API takes UTF-16. A path
// that is no valid UTF-8 throws MsgError CannotRead naming it (EILSEQ): it names no
// file that Windows could open.
std::wstring WidePath(const std::string& path);

// The UTF-8 form of a UTF-16 text from the Windows API (unpaired surrogates become
// U+FFFD).
std::string Utf8FromWide(const std::wstring& text);

}  // namespace msg
