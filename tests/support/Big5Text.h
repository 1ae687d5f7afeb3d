#pragma once

#include <stdexcept>
#include <string>
#include <vector>

#include "msgcore/text/CharacterCode.h"
#include "msgcore/text/CodePage.h"
#include "msgcore/text/Utf8.h"

namespace msgtest {

// The game's bytes of a UTF-8 text, every character of which Big5 holds: ASCII as it
// is, the rest through the game's code page. A character it does not hold throws, so
// that a fixture never stands on a byte it did not mean.
inline std::string Big5(const std::string& utf8) {
  std::vector<msg::CodePoint> points;
  msg::DecodeUtf8(utf8, points);
  std::string out;
  for (const msg::CodePoint& cp : points) {
    if (cp.value < 0x80) {
      out += static_cast<char>(cp.value);
      continue;
    }
    const uint16_t code = msg::CodePage::Game().Encode(static_cast<char32_t>(cp.value));
    if (code <= 0xFF || code == msg::CodePage::kLeftOut) {
      throw std::invalid_argument("not a Big5 character: U+" + std::to_string(cp.value));
    }
    msg::AppendCharacter(out, code);
  }
  return out;
}

}  // namespace msgtest
