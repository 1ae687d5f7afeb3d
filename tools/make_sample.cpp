// Writes the sample message file that the run command opens: a few hundred messages
// of Big5 dialogue, compressed, so a newcomer sees a real file at once.
#include <fstream>
#include <iostream>
#include <string>

#include "support/MsgFixtures.h"
#include "support/SampleText.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: make_sample FILE\n";
    return 2;
  }
  const std::vector<std::string> texts = msgtest::SampleText(2024).Messages(320, 360);
  const std::vector<uint8_t> file = msgtest::CompressedFile(texts);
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
