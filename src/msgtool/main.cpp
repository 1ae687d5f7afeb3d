// msgtool: the message file on the command line, for scripts and translators.
#include <CLI/CLI.hpp>
#include <exception>
#include <iostream>

#include "msgcore/Jislib.h"
#include "msgcore/LargeBuffer.h"
#include "msgcore/MsgError.h"
#include "msgtool/ToolCommands.h"

int main(int argc, char** argv) {
  msg::PreferHugePages();
  CLI::App app{"msgtool: read and change game message files"};
  app.require_subcommand(1);
  app.set_version_flag("--version", std::string("msgtool ") + MSG_VERSION,
                       "Print the version and exit");
  app.footer(
      "Messages are stored in the game's Big5 and shown in simplified Chinese.\n"
      "Only extract and import change a file, always after copying it to a backup\n"
      "beside it; when a check fails nothing is written. A failure prints one line and\n"
      "exits 1; a usage error exits 2. Run 'msgtool COMMAND --help' for each command.");

  std::string file;
  auto* info = app.add_subcommand("info", "Print the file's state, sizes and message count");
  info->add_option("FILE", file, "Message file")->required();
  info->footer(
      "Prints state (stored or compressed), packed-size, unpacked-size and, for a\n"
      "stored file, messages. Reads FILE only: writes nothing, leaves no backup.");

  std::string format = "json";
  auto* dump = app.add_subcommand("dump", "Print every message");
  dump->add_option("FILE", file, "Message file")->required();
  dump->add_option("--format", format, "Output format")->check(CLI::IsMember({"json"}));
  dump->footer(
      "Prints [{\"id\": N, \"hex\": \"...\", \"text\": \"...\"}, ...] on standard output:\n"
      "hex is the game's bytes, text the message in UTF-8. A compressed file is\n"
      "unpacked in memory. Reads FILE only: writes nothing, leaves no backup.");

  std::string to;
  auto* convert = app.add_subcommand("convert", "Convert one text on stdin between the codes");
  convert->add_option("--to", to, "Code to convert into")
      ->required()
      ->check(CLI::IsMember({"display", "game"}));
  convert->footer(
      "Reads one text from standard input (up to its first zero byte) and writes it,\n"
      "converted to the game's code (Big5) or the display code (GBK), raw on standard\n"
      "output. Touches no file, leaves no backup.");

  auto* extract = app.add_subcommand(
      "extract", "Unpack a compressed file in place, keeping the original as FILE.old");
  extract->add_option("FILE", file, "Message file")->required();
  extract->footer(
      "Writes FILE: its packed data is replaced by the unpacked message block, and its\n"
      "mode, owner and group are kept. Backup: the original is first copied to\n"
      "FILE.old, replacing an older FILE.old. A stored file, a damaged stream or a\n"
      "backup that cannot be made leaves FILE untouched.");

  std::string json;
  auto* importCmd = app.add_subcommand(
      "import",
      "Replace messages with the texts of a JSON file shaped like dump's output; "
      "the original is kept as FILE.bak");
  importCmd->add_option("FILE", file, "Message file")->required();
  importCmd->add_option("JSON", json, "JSON array of {\"id\": N, \"text\": \"...\"}")->required();
  importCmd->footer(
      "Writes FILE: every message is written back as one stored message block, the\n"
      "listed ids with their new texts (converted to Big5); its mode, owner and group\n"
      "are kept. Reads JSON only. Backup: the original is first copied to FILE.bak,\n"
      "replacing an older FILE.bak. A compressed FILE (run extract first), an unknown\n"
      "id or a text that cannot be converted leaves FILE untouched.");

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    // --help and --version exit 0; every usage error exits 2.
    const int code = app.exit(e);
    return code == 0 ? 0 : 2;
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
