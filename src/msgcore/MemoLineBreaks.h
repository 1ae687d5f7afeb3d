#pragma once

#include <string>
#include <string_view>

namespace msg {

// The memo keeps its lines separated by CR LF: setting its text turns each CR or LF
// that is not part of a CR LF pair into CR LF. Every memo implementation (the window,
// msgtool's, the tests') goes through this one function.
std::string ToMemoLineBreaks(std::string_view text);

}  // namespace msg
