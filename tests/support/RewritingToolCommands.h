#pragma once

#include <string>
#include <vector>

#include "support/MsgFixtures.h"
#include "support/RunTool.h"
#include "support/TestFiles.h"

namespace msgtest {

// The msgtool commands that rewrite a file, each with a file it rewrites, whether it
// takes an import file (a one-item JSON) after the file, and the backup it leaves.
struct RewritingToolCommand {
  const char* command;
  Bytes file;
  bool takesInput;
  const char* backup;

  // Its arguments for the message file `path`, with `input` where it takes one.
  std::string Arguments(const std::string& path, const std::string& input) const {
    return std::string(command) + " " + ShellQuote(path) + " " +
           (takesInput ? ShellQuote(input) : std::string());
  }
};

// The one-item JSON that the commands taking an import file are given, written in `dir`.
inline std::string WriteToolCommandInput(const TempDir& dir) {
  const std::string json = dir.File("in.json");
  const std::string body = R"([{"id": 0, "text": "x"}])";
  WriteFile(json, Bytes(body.begin(), body.end()));
  return json;
}

inline const std::vector<RewritingToolCommand>& RewritingToolCommands() {
  static const std::vector<RewritingToolCommand> commands = {
      {"extract", CompressedFile({"a", "b"}), false, ".old"},
      {"import", StoredFile({"a", "b"}), true, ".bak"},
      {"pack", StoredFile(std::vector<std::string>(50, "abcabc")), false, ".bak"},
  };
  return commands;
}

}  // namespace msgtest
