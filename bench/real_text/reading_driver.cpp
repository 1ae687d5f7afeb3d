// The editor's Show and Save over texts given one a line, for the real-text scorer to
// run as a process while msgtool has no reading mode of its own:
//
//   reading_driver show table|full|reading   Big5 lines in, each shown as UTF-8
//   reading_driver save table|full|reading   UTF-8 lines in, each saved as typed anew
//
// Each line is one message, shown or saved alone. A character that Save refuses is
// typed as "??" in its place, as a user would have to, so that every line comes out.
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "msgcore/edit/ConversionCache.h"
#include "msgcore/edit/ShownMessage.h"
#include "msgcore/error/MsgError.h"
#include "msgcore/text/Jislib.h"
#include "msgcore/text/ReadingConversion.h"
#include "msgcore/text/Utf8.h"

namespace {

// `utf8` with each character at the refusal's positions (from 1) replaced by "??".
std::string WithFillers(const std::string& utf8, const msg::ErrorDetails& refused) {
  std::vector<msg::CodePoint> points;
  msg::DecodeUtf8(utf8, points);
  std::vector<bool> out(points.size(), false);
  for (const msg::RefusedCharacter& c : refused.characters) out[c.position - 1] = true;
  std::string result;
  for (size_t k = 0; k < points.size(); ++k) {
    if (out[k]) {
      result += "??";
    } else {
      result.append(utf8, points[k].begin, points[k].end - points[k].begin);
    }
  }
  return result;
}

std::string Save(const std::string& typed, msg::DisplayMode mode, msg::ConversionCache& cache) {
  const msg::ShownMessage nothing(mode);
  std::string text = typed;
  for (;;) {
    try {
      return nothing.ToGame(text, cache);
    } catch (const msg::MsgError& e) {
      if (e.kind() != msg::ErrorKind::SaveRefused) throw;
      text = WithFillers(text, e.details());
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  const std::string usage = "usage: reading_driver show|save table|full|reading";
  if (argc != 3) {
    std::cerr << usage << '\n';
    return 2;
  }
  const std::string what = argv[1], name = argv[2];
  const msg::DisplayMode mode = name == "reading" ? msg::DisplayMode::Reading
                                : name == "full"  ? msg::DisplayMode::Full
                                                  : msg::DisplayMode::Table;
  if ((what != "show" && what != "save") ||
      (name != "table" && name != "full" && name != "reading")) {
    std::cerr << usage << '\n';
    return 2;
  }
  try {
    const msg::TJisTable tables;
    std::unique_ptr<msg::ReadingConversion> reading;
    if (mode == msg::DisplayMode::Reading) reading = std::make_unique<msg::ReadingConversion>();
    msg::ConversionCache cache = reading ? msg::ConversionCache(*reading) : msg::ConversionCache();
    std::ios::sync_with_stdio(false);
    std::string line;
    std::string out;
    while (std::getline(std::cin, line)) {
      if (what == "show") {
        out += msg::ShownMessage::FromGame(line, mode, cache).Text();
      } else {
        out += Save(line, mode, cache);
      }
      out += '\n';
    }
    std::cout << out;
    std::cout.flush();
    return std::cout ? 0 : 1;
  } catch (const std::exception& e) {
    std::cerr << "reading_driver: " << e.what() << '\n';
    return 1;
  }
}
