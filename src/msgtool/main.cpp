// msgtool: the message file on the command line, for scripts and translators.
#include <CLI/CLI.hpp>
#include <exception>
#include <iostream>

#include "msgcore/Jislib.h"
#include "msgcore/MsgError.h"
#include "msgtool/ToolCommands.h"

int main(int argc, char** argv) {
  CLI::App app{"msgtool: read and change game message files"};
  app.require_subcommand(1);

  std::string file;
  auto* info = app.add_subcommand("info", "Print the file's state, sizes and message count");
  info->add_option("FILE", file, "Message file")->required();

  std::string format = "json";
  auto* dump = app.add_subcommand("dump", "Print every message");
  dump->add_option("FILE", file, "Message file")->required();
  dump->add_option("--format", format, "Output format")->check(CLI::IsMember({"json"}));

  std::string to;
  auto* convert = app.add_subcommand("convert", "Convert one text on stdin between the codes");
  convert->add_option("--to", to, "Code to convert into")
      ->required()
      ->check(CLI::IsMember({"display", "game"}));

  auto* extract = app.add_subcommand(
      "extract", "Unpack a compressed file in place, keeping the original as FILE.old");
  extract->add_option("FILE", file, "Message file")->required();

  std::string json;
  auto* importCmd = app.add_subcommand(
      "import",
      "Replace messages with the texts of a JSON file shaped like dump's output; "
      "the original is kept as FILE.bak");
  importCmd->add_option("FILE", file, "Message file")->required();
  importCmd->add_option("JSON", json, "JSON array of {\"id\": N, \"text\": \"...\"}")->required();

  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& e) {
    return app.exit(e);
  } catch (const CLI::ParseError& e) {
    app.exit(e);
    return 2;
  }

  try {
    const msg::TJisTable tables;  // before any command, as the editor does at start-up
    if (*info) return msgtool::Info(file, std::cout);
    if (*dump) return msgtool::Dump(file, std::cout, std::cerr);
    if (*convert) return msgtool::Convert(to, std::cin, std::cout);
    if (*extract) return msgtool::Extract(file, std::cout);
    if (*importCmd) return msgtool::Import(file, json, std::cout);
  } catch (const std::exception& e) {
    std::cerr << "msgtool: " << e.what() << '\n';
    return 1;
  }
  return 2;
}
