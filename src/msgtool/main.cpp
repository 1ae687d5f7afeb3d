// msgtool: the message file on the command line, for scripts and translators.
#include <unistd.h>
#include <CLI/CLI.hpp>

#include <cerrno>
#include <csignal>
#include <exception>
#include <iostream>
#include <new>
#include <string>
#include <vector>

#include "msgcore/error/MsgError.h"
#include "msgcore/report/SystemErrorText.h"
#include "msgcore/text/Jislib.h"
#include "msgtool/CheckedOutput.h"
#include "msgtool/HeapPolicy.h"
#include "msgtool/ToolCommands.h"
#include "msgtool/ToolPlatform.h"

namespace {

// Standard output once a command has written all it had: everything flushed, or the
// failure that lost part of it.
void FinishOutput(msgtool::CheckedOutput& output) {
  std::cout.flush();
  if (output.failed()) {
    throw msg::MsgError(msg::ErrorKind::OutputFailed, msg::ErrorDetails().System(output.error()));
  }
}

}  // namespace

int main(int argc, char** argv) {
  msgtool::StartProcess(argc, argv);
  msgtool::PreferHugePages();
  // Every write to standard output is checked: the commands write through `output`.
  msgtool::CheckedOutput output(STDOUT_FILENO);
  struct Restore {
    std::streambuf* previous;
    ~Restore() {  // before `output` goes: --help and usage texts are written by now
      std::cout.flush();
      std::cout.rdbuf(previous);
    }
  } restore{std::cout.rdbuf(&output)};
  CLI::App app{"msgtool: read and change game message files"};
  app.require_subcommand(1);
  // Options begin with '-' on every system: a path such as /tmp/x is an argument.
  app.allow_windows_style_options(false);
  app.set_version_flag("--version", std::string("msgtool ") + MSG_VERSION,
                       "Print the version and exit");
  app.footer(
      "Messages are stored in the game's Big5 and shown in simplified Chinese.\n"
      "Only extract, import and pack change a file, always after copying it to a backup\n"
      "beside it; when a check fails nothing is written. A failure prints one line and\n"
      "exits 1; a usage error exits 2. Run 'msgtool COMMAND --help' for each command.");

  std::string file;
  bool full = false;  // DisplayMode::Full for dump, convert, export and import
  auto* info = app.add_subcommand("info", "Print the file's state, sizes and message count");
  info->add_option("FILE", file, "Message file")->required();
  info->footer(
      "Prints state (stored or compressed), packed-size, unpacked-size and, for a\n"
      "stored file, messages. Reads FILE only: writes nothing, leaves no backup.");

  std::string format = "json";
  auto* dump = app.add_subcommand("dump", "Print every message");
  dump->add_option("FILE", file, "Message file")->required();
  dump->add_option("--format", format, "Output format")->check(CLI::IsMember({"json"}));
  dump->add_flag("--full", full,
                 "Full display: a character the code table shows as ?? is shown as itself\n"
                 "wherever GBK holds it");
  dump->footer(
      "Prints [{\"id\": N, \"hex\": \"...\", \"text\": \"...\"}, ...] on standard output:\n"
      "hex is the game's bytes, text the message in UTF-8. A compressed file is\n"
      "unpacked in memory. Reads FILE only: writes nothing, leaves no backup.\n"
      "Import a dump made with --full with import --full.");

  std::string to;
  auto* convert = app.add_subcommand("convert", "Convert one text on stdin between the codes");
  convert->add_option("--to", to, "Code to convert into")
      ->required()
      ->check(CLI::IsMember({"display", "game"}));
  convert->add_flag("--full", full,
                    "Full display: a character the code table leaves without a counterpart\n"
                    "converts through Unicode where the other code page holds it");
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

  std::string exchangeFormat;
  std::string exportOut;
  auto* exportCmd =
      app.add_subcommand("export", "Write every message as PO, CSV or JSON for translators");
  exportCmd->add_option("FILE", file, "Message file")->required();
  exportCmd->add_option("--format", exchangeFormat, "po, csv or json (default: OUT's extension)")
      ->check(CLI::IsMember({"po", "csv", "json"}));
  exportCmd->add_option("-o,--output", exportOut, "Write to OUT instead of standard output");
  exportCmd->add_flag("--full", full,
                      "Full display, as dump --full: a character the code table shows as ??\n"
                      "is shown as itself wherever GBK holds it; import with import --full");
  exportCmd->footer(
      "PO: one entry per message, msgctxt its number, msgid its text, msgstr empty; a\n"
      "'#.' comment gives the game's bytes in hex when the text shows '?\?' or U+FFFD.\n"
      "CSV: UTF-8 with a byte-order mark, columns id,text,source (source repeats the\n"
      "text, for review). JSON: as dump prints it. Reads FILE only: writes nothing but\n"
      "OUT, leaves no backup.");

  std::string importIn;
  auto* importCmd = app.add_subcommand("import",
                                       "Replace messages with the texts of a PO, CSV or JSON file; "
                                       "the original is kept as FILE.bak");
  importCmd->add_option("FILE", file, "Message file")->required();
  importCmd->add_option("IN", importIn, "Texts: .po, .csv or .json (as export writes them)")
      ->required();
  importCmd->add_option("--format", exchangeFormat, "po, csv or json (default: IN's extension)")
      ->check(CLI::IsMember({"po", "csv", "json"}));
  importCmd->add_flag("--full", full,
                      "Full display, as export --full: a changed character that the code table\n"
                      "cannot store is saved by its own Big5 code where Big5 holds it");
  importCmd->footer(
      "PO: every entry with a msgstr that is neither empty nor fuzzy, matched by its\n"
      "msgctxt. CSV: every row, matched by id (source is ignored). JSON: every item,\n"
      "[{\"id\": N, \"text\": \"...\"}, ...]. Writes FILE: every message is written back as\n"
      "one stored message block, the listed ids with their new texts (converted to\n"
      "Big5); its mode, owner and group are kept. Reads IN only. Backup: the original is\n"
      "first copied to FILE.bak, replacing an older FILE.bak. Every entry is checked\n"
      "first: a compressed FILE (run extract first), an unknown or repeated id or a text\n"
      "that cannot be converted leaves FILE untouched, and so does an import that\n"
      "changes no message (no backup then). Another import into FILE waits until this\n"
      "one is done; a FILE that something else changed meanwhile is refused, not\n"
      "overwritten.");

  auto* pack = app.add_subcommand(
      "pack", "Compress a stored file in place with LS11, keeping the original as FILE.bak");
  pack->add_option("FILE", file, "Message file")->required();
  pack->footer(
      "Writes FILE: its message block is replaced by an LS11 stream that has been\n"
      "checked to decode to exactly the block, and its mode, owner and group are kept;\n"
      "prints the data region's size before and after. Backup: the original is first\n"
      "copied to FILE.bak, replacing an older FILE.bak. A compressed file or a backup\n"
      "that cannot be made leaves FILE untouched.");

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    // --help and --version exit 0; every usage error exits 2.
    const int code = app.exit(e);
    return code == 0 ? 0 : 2;
  }

  try {
    // Loaded before any command that converts texts, as the editor does at start-up;
    // info, extract and pack never read them.
    if (*dump || *convert || *exportCmd || *importCmd) {
      const msg::TJisTable tables;  // for the whole process
    }
    int code = 2;
    const msg::DisplayMode mode = full ? msg::DisplayMode::Full : msg::DisplayMode::Table;
    if (*info) code = msgtool::Info(file, std::cout);
    if (*dump) code = msgtool::Dump(file, std::cout, std::cerr, mode);
    if (*convert) code = msgtool::Convert(to, std::cin, std::cout, mode);
    if (*extract) code = msgtool::Extract(file, std::cout);
    if (*exportCmd)
      code = msgtool::Export(file, exchangeFormat, exportOut, std::cout, std::cerr, mode);
    if (*importCmd) code = msgtool::Import(file, importIn, exchangeFormat, std::cout, mode);
    if (*pack) code = msgtool::Pack(file, std::cout);
    FinishOutput(output);
    return code;
  } catch (const std::bad_alloc&) {
    std::cerr << "msgtool: " << msg::SystemErrorText(ENOMEM) << '\n';
    return 1;
  } catch (const std::exception& e) {
    std::cerr << "msgtool: " << e.what() << '\n';
    return 1;
  }
}
