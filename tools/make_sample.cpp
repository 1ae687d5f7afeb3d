// Writes the sample message file that the run command opens: a few hundred messages
// of Big5 dialogue, compressed, so a newcomer sees a real file at once.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>

#include "msgcore/Ls11Encoder.h"
#include "msgcore/MsgBlock.h"
#include "msgcore/MsgFile.h"
#include "support/SampleText.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: make_sample FILE\n";
    return 2;
  }
  const std::vector<std::string> texts = msgtest::SampleText(2024).Messages(320, 360);
  std::vector<uint8_t> block = msg::BuildMsgBlock(texts);
  block.pop_back();  // the end marker lies outside the block
  msg::Ls11Encoded packed = msg::Ls11Encode(block);
  // Equal sizes would mark the region stored; a zero byte after the stream is never read.
  if (packed.Stream.size() == block.size()) packed.Stream.push_back(0);
  const std::vector<uint8_t> file =
      msg::BuildMsgFile(packed.Dict, static_cast<uint32_t>(packed.Stream.size()),
                        static_cast<uint32_t>(block.size()), packed.Stream);
  std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
  out.close();
  if (!out) {
    std::cerr << "make_sample: cannot write " << argv[1] << '\n';
    return 1;
  }
  std::cout << argv[1] << ": " << texts.size() << " messages, " << block.size()
            << " bytes packed into " << packed.Stream.size() << '\n';
  return 0;
}
