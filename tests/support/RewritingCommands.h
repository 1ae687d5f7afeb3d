#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "msgcore/edit/MsgDocument.h"
#include "msgcore/edit/MsgEditor.h"
#include "msgcore/error/MsgError.h"
#include "support/MsgFixtures.h"

namespace msgtest {

// Each command of the editor that rewrites a file (Write, Extract, Pack, Import), with
// a file it rewrites: run on a fresh copy of that file, what it refused, if anything.
struct RewritingCommand {
  const char* name;
  Bytes file;
  std::function<std::optional<msg::MsgError>(msg::MsgEditor&, const std::string&)> run;
};

inline const std::vector<RewritingCommand>& RewritingCommands() {
  static const std::vector<RewritingCommand> commands = {
      {"write", StoredFile({"a", "b"}),
       [](msg::MsgEditor& e, const std::string& path) {
         e.LoadFile(path);
         e.ReplaceTexts({{1, "new"}}, {}, msg::DisplayMode::Table);
         return e.Write().refusal;
       }},
      {"extract", CompressedFile({"a", "b"}),
       [](msg::MsgEditor& e, const std::string& path) {
         e.LoadFile(path);
         return e.Extract().refusal;
       }},
      {"pack", StoredFile(std::vector<std::string>(50, "abcabcabc")),
       [](msg::MsgEditor& e, const std::string& path) {
         e.LoadFile(path, msg::MsgDocument::ListTexts::No);
         return e.Pack().refusal;
       }},
      {"import", StoredFile({"a", "b"}),
       [](msg::MsgEditor& e, const std::string& path) -> std::optional<msg::MsgError> {
         try {
           e.ImportFile(path, std::vector<msg::TextReplacement>{{1, "new"}}, "in.json",
                        msg::DisplayMode::Table);
         } catch (const msg::MsgError& refused) {
           return refused;
         }
         return std::nullopt;
       }},
  };
  return commands;
}

}  // namespace msgtest
