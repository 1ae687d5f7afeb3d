// Writes a sample message file of Big5 dialogue. With no options it makes the file
// that the run command opens: a few hundred messages, compressed, so a newcomer sees a
// real file at once. The options make the larger inputs of the whole-command
// comparisons in bench/; the same options always give the same bytes.
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>

#include "support/MsgFixtures.h"
#include "support/SampleText.h"

namespace {

int Usage() {
  std::cerr << "usage: make_sample FILE [--messages N] [--max-bytes B] [--seed S] [--stored]\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  // A first argument such as --help is a question, not the name of the file to write.
  if (argc < 2 || argv[1][0] == '-') return Usage();
  size_t messages = 320;
  size_t maxBytes = 360;
  unsigned long seed = 2024;
  bool stored = false;
  for (int i = 2; i < argc; ++i) {
    const std::string option = argv[i];
    if (option == "--stored") {
      stored = true;
      continue;
    }
    if (i + 1 >= argc) return Usage();
    const unsigned long value = std::strtoul(argv[++i], nullptr, 10);
    if (option == "--messages" && value >= 1 && value <= 65535) {
      messages = value;
    } else if (option == "--max-bytes" && value >= 8 && value <= 65535) {
      maxBytes = value;
    } else if (option == "--seed") {
      seed = value;
    } else {
      return Usage();
    }
  }
  const std::vector<std::string> texts =
      msgtest::SampleText(static_cast<uint32_t>(seed)).Messages(messages, maxBytes);
  const std::vector<uint8_t> file =
      stored ? msgtest::StoredFile(texts) : msgtest::CompressedFile(texts);
  std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
  out.close();
  if (!out) {
    std::cerr << "make_sample: cannot write " << argv[1] << '\n';
    return 1;
  }
  std::cout << argv[1] << ": " << texts.size() << " messages, a file of " << file.size()
            << " bytes\n";
  return 0;
}
