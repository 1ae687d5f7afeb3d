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
#include "msgtool/ToolLockWait.h"
#include "msgtool/ToolPlatform.h"
#include "msgtool/ToolReading.h"

namespace {

// What the command line gave; each command reads the fields its options fill.
struct Arguments {
  // Set by every command except convert, which works on standard input and leaves it empty.
  std::string file;
  std::string format = "json";  // dump's --format
  std::string to;               // convert's --to
  // Stays empty when --format is not given, and the command gets that empty string. The help then
  // promises a choice by file extension, so a default here, such as the "json" of `format`, would
  // override the extension.
  std::string exchangeFormat;   // export's and import's --format
  // The -o of both export and update; empty when the option is left out, which their help
  // describes as standard output.
  std::string exportOut;
  std::string importIn;
  std::string oldTranslation;  // update's OLD
  bool table = false;          // DisplayMode::Table for every command that shows or takes text
  bool full = false;           // DisplayMode::Full: the table's mode, with the code pages beside it
  bool force = false;          // import's --force
  bool lossy = false;          // convert's --lossy
  // CLI11 writes the variable only when the option is given, so this default stands otherwise.
  // DeclareWait's help repeats the 30 as plain text: change both together.
  double wait = 30;            // extract's, import's and pack's --wait, in seconds

  // The reading mode unless the table is asked for; --full is the table's full display,
  // so it needs no --table beside it.
  msg::DisplayMode mode() const {
    // Tested before `table`, so --full alone and --table --full both give Full; in the other order
    // the pair would fall back to Table.
    if (full) return msg::DisplayMode::Full;
    return table ? msg::DisplayMode::Table : msg::DisplayMode::Reading;
  }
};

// --table and --full, as every command that shows or takes text has them, with what
// each does there.
void DeclareModes(CLI::App& command, Arguments& a, const char* table, const char* full) {
  // The flags are bound to the fields by reference and written during parsing, so `a` must still
  // be alive when main calls app.parse.
  command.add_flag("--table", a.table, table);
  command.add_flag("--full", a.full, full);
}

// One command of msgtool: its name and summary, its options and help, and the call
// that runs it and returns the exit code.
struct Command {
  const char* name;
  const char* summary;
  // Makes Run check the mode and load the tables before `run`. A new command that converts text
  // must set it, or it would start without them.
  bool convertsTexts;  // needs the code tables loaded first
  // Called once by DeclareTool for each command, before it is known which one was chosen. It may
  // therefore only declare options: changing a default in `arguments` here would change it for the
  // other commands too.
  void (*declare)(CLI::App& command, Arguments& arguments);
  // A plain function pointer, so the lambdas in kCommands cannot capture anything: what a command
  // needs comes through `arguments` or the standard streams.
  int (*run)(const Arguments& arguments);
};

// --wait, for the commands that rewrite FILE under its lock.
void DeclareWait(CLI::App& command, Arguments& a) {
  // Zero passes the check and a negative number does not: --wait 0 reaches the command, while
  // --wait -1 ends in main as a usage error with exit code 2, before FILE is opened.
  command
      .add_option("--wait", a.wait,
                  "Seconds to wait while another program holds FILE's lock (default 30);\n"
                  "then FILE is left untouched")
      ->check(CLI::NonNegativeNumber);
}

void DeclareInfo(CLI::App& info, Arguments& a) {
  info.add_option("FILE", a.file, "Message file")->required();
  info.footer(
      "Prints state (stored or compressed), packed-size, unpacked-size and, for a\n"
      "stored file, messages. Reads FILE only: writes nothing, leaves no backup.");
}

void DeclareDump(CLI::App& dump, Arguments& a) {
  dump.add_option("FILE", a.file, "Message file")->required();
  // A value other than json is refused while parsing, so it exits 2 as a usage error and not 1 as
  // a failed command.
  dump.add_option("--format", a.format, "Output format")->check(CLI::IsMember({"json"}));
  DeclareModes(dump, a, "Table mode: the text as the code table shows it (?? where it has none)",
               "Table mode's full display: a character the code table shows as ?? is shown\n"
               "as itself wherever GBK holds it");
  dump.footer(
      "Prints [{\"id\": N, \"hex\": \"...\", \"text\": \"...\"}, ...] on standard output:\n"
      "hex is the game's bytes, text the message in UTF-8, in the reading mode (Big5 read\n"
      "as Unicode and made simplified by phrase) unless --table or --full. A compressed\n"
      "file is unpacked in memory. Reads FILE only: writes nothing, leaves no backup.\n"
      "Import a dump in the mode it was made in (--table, --full or neither).");
}

void DeclareConvert(CLI::App& convert, Arguments& a) {
  // Required and limited to two words, so Convert is only ever called from here with "display" or
  // "game".
  convert.add_option("--to", a.to, "Code to convert into")
      ->required()
      ->check(CLI::IsMember({"display", "game"}));
  DeclareModes(convert, a, "Table mode: the display code is GBK, through the code table",
               "Table mode's full display: a character the code table leaves without a\n"
               "counterpart converts through Unicode where the other code page holds it");
  // Parsing accepts the flag with either --to and in any mode; it is handed to Convert together
  // with both, and nothing here rejects a combination.
  convert.add_flag("--lossy", a.lossy,
                   "To the game's code in table mode: a character the code table cannot store\n"
                   "keeps its display bytes, where it is refused by default");
  convert.footer(
      "Reads one text from standard input (up to its first zero byte) and writes it,\n"
      "converted to the game's code (Big5) or to the display, raw on standard output.\n"
      "The display is UTF-8 in the reading mode (simplified Chinese, by phrase; typed\n"
      "text is saved as Taiwan's traditional forms, and a character Big5 cannot hold is\n"
      "refused with nothing written), GBK with --table or --full.\n"
      "Touches no file, leaves no backup.");
}

void DeclareExtract(CLI::App& extract, Arguments& a) {
  extract.add_option("FILE", a.file, "Message file")->required();
  DeclareWait(extract, a);
  extract.footer(
      "Writes FILE: its packed data is replaced by the unpacked message block, and its\n"
      "mode, owner and group are kept. Backup: the original is first copied to\n"
      "FILE.old, replacing an older FILE.old. A stored file, a damaged stream or a\n"
      "backup that cannot be made leaves FILE untouched.");
}

void DeclareExport(CLI::App& exportCmd, Arguments& a) {
  exportCmd.add_option("FILE", a.file, "Message file")->required();
  exportCmd.add_option("--format", a.exchangeFormat, "po, csv or json (default: OUT's extension)")
      ->check(CLI::IsMember({"po", "csv", "json"}));
  exportCmd.add_option("-o,--output", a.exportOut, "Write to OUT instead of standard output");
  DeclareModes(exportCmd, a, "Table mode, as dump --table; import with import --table",
               "Table mode's full display, as dump --full; import with import --full");
  // The backslash in '?\?' keeps two question marks and the quote after them from forming a
  // trigraph, which compilers that honour trigraphs would turn into a caret. The printed help
  // still shows two question marks.
  exportCmd.footer(
      "The texts are shown in the reading mode unless --table or --full, and the file\n"
      "records the mode (PO header, first JSON item).\n"
      "PO: one entry per message, msgctxt its number, msgid its text, msgstr empty; a\n"
      "'#.' comment gives the game's bytes in hex when the text shows '?\?' or U+FFFD.\n"
      "CSV: UTF-8 with a byte-order mark, columns id,text,source (source repeats the\n"
      "text: import checks it); a cell that a spreadsheet would read as a number, a date\n"
      "or a formula is written as =\"text\", which import reads back as the text. JSON:\n"
      "as dump prints it, each item with a \"source\" beside its text. Reads FILE only:\n"
      "writes nothing but OUT, leaves no backup.");
}

void DeclareImport(CLI::App& importCmd, Arguments& a) {
  // Positional arguments are filled in the order they are declared: "import A B" gives file = A
  // and importIn = B. Declaring IN first would silently make B the file to rewrite.
  importCmd.add_option("FILE", a.file, "Message file")->required();
  importCmd.add_option("IN", a.importIn, "Texts: .po, .csv or .json (as export writes them)")
      ->required();
  importCmd.add_option("--format", a.exchangeFormat, "po, csv or json (default: IN's extension)")
      ->check(CLI::IsMember({"po", "csv", "json"}));
  DeclareModes(importCmd, a,
               "Table mode, as export --table: changed characters are saved through the\n"
               "code table",
               "Table mode's full display, as export --full: a changed character that the\n"
               "code table cannot store is saved by its own Big5 code where Big5 holds it");
  // Declared for import alone. The default false means that sources are compared unless the user
  // asks otherwise.
  importCmd.add_flag("--force", a.force,
                     "Import entries whose source (PO msgid, CSV source, JSON \"source\") is not\n"
                     "the message's text now, rather than refuse them");
  DeclareWait(importCmd, a);
  importCmd.footer(
      "Changed characters are saved in the mode chosen, which must be the export's: in\n"
      "the reading mode (no --table, no --full) each changed run is made traditional by\n"
      "phrase, in Taiwan's forms, and saved as Big5. A file that records another mode is\n"
      "refused, naming the option to use.\n"
      "PO: every entry with a msgstr that is neither empty nor fuzzy, matched by its\n"
      "msgctxt. CSV: every row with a text, matched by id. JSON: every item,\n"
      "[{\"id\": N, \"text\": \"...\"}, ...]. An entry whose source differs from the\n"
      "message's text as shown now is refused, all of them listed. Writes FILE: every message is "
      "written back as\n"
      "one stored message block, the listed ids with their new texts (converted to\n"
      "Big5); its mode, owner and group are kept. Reads IN only. Backup: the original is\n"
      "first copied to FILE.bak, replacing an older FILE.bak. Every entry is checked\n"
      "first: a compressed FILE (run extract first), an unknown or repeated id or a text\n"
      "that cannot be converted leaves FILE untouched, and so does an import that\n"
      "changes no message (no backup then). Another import into FILE waits until this\n"
      "one is done; a FILE that something else changed meanwhile is refused, not\n"
      "overwritten.");
}

void DeclareCheck(CLI::App& check, Arguments& a) {
  // Same positional order as import, so a command line can be tried with check first and then run
  // with import. The options --force and --wait are not declared here, and CLI11 reports them as
  // usage errors.
  check.add_option("FILE", a.file, "Message file")->required();
  check.add_option("IN", a.importIn, "Texts: .po, .csv or .json (as export writes them)")
      ->required();
  check.add_option("--format", a.exchangeFormat, "po, csv or json (default: IN's extension)")
      ->check(CLI::IsMember({"po", "csv", "json"}));
  DeclareModes(check, a, "Table mode, as import --table",
               "Table mode's full display, as import --full");
  check.footer(
      "Prints every verdict that import would give, one per line: entries it would refuse\n"
      "(unknown or repeated ids, texts too long, U+0000, characters the game cannot\n"
      "store, sources that differ from the messages now) and warnings (characters stored\n"
      "as another character, control characters), then a summary. Exits 1 when import\n"
      "would refuse. Reads FILE and IN only: writes nothing, leaves no backup.");
}

void DeclareUpdate(CLI::App& update, Arguments& a) {
  // OLD is declared before FILE, so here the message file is the second argument, unlike in the
  // other commands that take one.
  update.add_option("OLD", a.oldTranslation, "Translation of an older FILE: .po or .csv")
      ->required();
  update.add_option("FILE", a.file, "Message file")->required();
  // Narrower than in export and import: json is refused while parsing, although all of them fill
  // the same exchangeFormat field.
  update.add_option("--format", a.exchangeFormat, "po or csv (default: OLD's extension)")
      ->check(CLI::IsMember({"po", "csv"}));
  update.add_option("-o,--output", a.exportOut, "Write to OUT instead of standard output");
  DeclareModes(update, a, "Table mode, as export --table",
               "Table mode's full display, as export --full");
  update.footer(
      "Writes what export writes for FILE, with each translation of OLD carried to the\n"
      "message of the same text (the nearest number among repeated texts). A message\n"
      "whose text changed a little gets its old translation marked fuzzy, the old text\n"
      "as its previous msgid (in CSV: as its source, which import then refuses until it\n"
      "is reviewed). Translations of texts no longer in FILE stay as obsolete entries\n"
      "(PO only). Prints the counts: kept, moved, fuzzy, new, obsolete. Reads OLD and\n"
      "FILE only: writes nothing but OUT, leaves no backup.");
}

void DeclarePack(CLI::App& pack, Arguments& a) {
  pack.add_option("FILE", a.file, "Message file")->required();
  DeclareWait(pack, a);
  pack.footer(
      "Writes FILE: its message block is replaced by an LS11 stream that has been\n"
      "checked to decode to exactly the block, and its mode, owner and group are kept;\n"
      "prints the data region's size before and after. Backup: the original is first\n"
      "copied to FILE.bak, replacing an older FILE.bak. A compressed file or a backup\n"
      "that cannot be made leaves FILE untouched.");
}

// In the order --help lists them.
const Command kCommands[] = {
    {"info", "Print the file's state, sizes and message count", false, DeclareInfo,
     [](const Arguments& a) { return msgtool::Info(a.file, std::cout); }},
    {"dump", "Print every message", true, DeclareDump,
     [](const Arguments& a) { return msgtool::Dump(a.file, std::cout, std::cerr, a.mode()); }},
    {"convert", "Convert one text on stdin between the codes", true, DeclareConvert,
     [](const Arguments& a) {
       // Convert is the one command that reads standard input, and it gets no error stream: a
       // failure reaches the user through the exception that Run prints.
       return msgtool::Convert(a.to, std::cin, std::cout, a.mode(), a.lossy);
     }},
    {"extract", "Unpack a compressed file in place, keeping the original as FILE.old", false,
     DeclareExtract,
     [](const Arguments& a) {
       // The lock wait is built at the call, after parsing, so it holds the seconds the user gave.
       // It gets std::cerr, which keeps anything it writes apart from the command's results on
       // standard output.
       return msgtool::Extract(a.file, std::cout, msgtool::ToolLockWait(a.wait, std::cerr));
     }},
    {"export", "Write every message as PO, CSV or JSON for translators", true, DeclareExport,
     [](const Arguments& a) {
       return msgtool::Export(a.file, a.exchangeFormat, a.exportOut, std::cout, std::cerr,
                              a.mode());
     }},
    {"import",
     "Replace messages with the texts of a PO, CSV or JSON file; the original is kept as "
     "FILE.bak",
     true, DeclareImport,
     [](const Arguments& a) {
       return msgtool::Import(a.file, a.importIn, a.exchangeFormat, std::cout, std::cerr, a.mode(),
                              a.force, msgtool::ToolLockWait(a.wait, std::cerr));
     }},
    {"check", "Print every verdict import would give on IN, writing nothing", true, DeclareCheck,
     [](const Arguments& a) {
       // Takes no force argument and no lock wait, in contrast to Import, and only std::cout: the
       // verdicts are the command's result, not messages beside it.
       return msgtool::Check(a.file, a.importIn, a.exchangeFormat, std::cout, a.mode());
     }},
    {"update", "Carry a PO or CSV translation over to a new version of the file", true,
     DeclareUpdate,
     [](const Arguments& a) {
       // The old translation goes first and the message file second. Both are strings, so the
       // compiler would not notice them swapped.
       return msgtool::Update(a.oldTranslation, a.file, a.exchangeFormat, a.exportOut, std::cout,
                              std::cerr, a.mode());
     }},
    {"pack", "Compress a stored file in place with LS11, keeping the original as FILE.bak", false,
     DeclarePack,
     [](const Arguments& a) {
       return msgtool::Pack(a.file, std::cout, msgtool::ToolLockWait(a.wait, std::cerr));
     }},
};

// Standard output written through `output` while this lives: restored before `output`
// goes, once --help and usage texts are written.
class WritingThrough {
 public:
  // A single rdbuf call installs the new buffer and returns the old one for the destructor. It
  // also clears the stream's error flags, so std::cout starts clean on `output`.
  explicit WritingThrough(msgtool::CheckedOutput& output) : previous_(std::cout.rdbuf(&output)) {}
  // A copy would restore the old buffer a second time, and the first of the two to be destroyed
  // would end the redirection while the other still relied on it.
  WritingThrough(const WritingThrough&) = delete;
  WritingThrough& operator=(const WritingThrough&) = delete;
  ~WritingThrough() {
    // Flushed before the switch, while std::cout still points at `output`; after it the flush
    // would go to the old buffer and whatever `output` still held would be missed.
    std::cout.flush();
    // The C++ runtime flushes std::cout once more at exit, after main's locals are gone. Without
    // this line it would then use the destroyed `output`.
    std::cout.rdbuf(previous_);
  }

 private:
  // Borrowed from std::cout, never deleted here.
  std::streambuf* previous_;
};

// The tool's options and help, and each command of kCommands in its order.
std::vector<CLI::App*> DeclareTool(CLI::App& app, Arguments& given) {
  // Exactly one command: msgtool without any is a parse error, which main turns into exit code 2.
  app.require_subcommand(1);
  // Options begin with '-' on every system: a path such as /tmp/x is an argument.
  app.allow_windows_style_options(false);
  // CLI11 ends parsing for this flag by throwing, as for --help, so main's catch block prints the
  // version and returns 0 without running a command.
  app.set_version_flag("--version", std::string("msgtool ") + MSG_VERSION,
                       "Print the version and exit");
  app.footer(
      "Messages are stored in the game's Big5 and shown in simplified Chinese: in the\n"
      "reading mode (Unicode, by phrase) unless --table selects the code table's GBK.\n"
      "Only extract, import and pack change a file, always after copying it to a backup\n"
      "beside it; when a check fails nothing is written. A failure prints one line and\n"
      "exits 1; a usage error exits 2. Run 'msgtool COMMAND --help' for each command.");
  // Entry k belongs to kCommands[k]. main uses the same index for both, so nothing may be skipped,
  // sorted or added in between.
  std::vector<CLI::App*> commands;
  for (const Command& c : kCommands) {
    // The App belongs to `app`; the pointer kept here is valid only while `app` lives.
    commands.push_back(app.add_subcommand(c.name, c.summary));
    c.declare(*commands.back(), given);
  }
  return commands;
}

// Runs the command that was chosen and returns the exit code, once standard output
// holds everything it wrote; a failure prints one line and exits 1.
int Run(const Command& command, const Arguments& arguments, msgtool::CheckedOutput& output) {
  // Mode check, table loading, command and final flush all lie inside, so an exception from any of
  // them becomes one line on standard error and exit code 1.
  try {
    // Loaded before any command that converts texts, as the editor does at start-up;
    // info, extract and pack never read them.
    if (command.convertsTexts) {
      // Comes before the tables and the command, so when it throws, the command has not opened or
      // changed anything.
      msgtool::RequireMode(arguments.mode());
      // The object itself is gone at the closing brace, before command.run. The commands depend on
      // its construction having happened, not on its lifetime.
      const msg::TJisTable tables;  // for the whole process
    }
    const int code = command.run(arguments);
    // Must precede the failed() test: bytes still buffered have not been written yet, so their
    // failure would not be known.
    std::cout.flush();
    if (output.failed()) {
      // Overrides the command's own result: a dump that returned 0 but met a full disk is reported
      // here and exits 1, so a script does not take a cut-off output for a whole one.
      throw msg::MsgError(msg::ErrorKind::OutputFailed, msg::ErrorDetails().System(output.error()));
    }
    // Passed on unchanged, so a command can exit with 1 without any "msgtool:" line, as check does
    // when import would refuse.
    return code;
  } catch (const std::bad_alloc&) {
    // Caught ahead of std::exception, its base class, which would otherwise take it and print the
    // library's what() text in place of the system's wording for ENOMEM.
    std::cerr << "msgtool: " << msg::SystemErrorText(ENOMEM) << '\n';
    return 1;
  } catch (const std::exception& e) {
    std::cerr << "msgtool: " << e.what() << '\n';
    return 1;
  }
}

}  // namespace

// Sets up the process and the checked output, parses the command line into `given` and hands the
// chosen command to Run. Exit codes: 0 for help and version, 2 for a usage error, otherwise what
// Run returns.
int main(int argc, char** argv) {
  // Runs before argv is parsed and before anything is read or written.
  msgtool::StartProcess(argc, argv);
  msgtool::PreferHugePages();
  // Every write to standard output is checked: the commands write through `output`.
  msgtool::CheckedOutput output(STDOUT_FILENO);
  // Declared after `output`, so it is destroyed first and std::cout lets go of the buffer in time.
  // It needs its name: an unnamed temporary would undo the redirection at the end of this very
  // statement.
  const WritingThrough through(output);
  CLI::App app{"msgtool: read and change game message files"};
  // Holds the defaults until parsing; the options declared next write straight into its fields.
  Arguments given;
  const std::vector<CLI::App*> commands = DeclareTool(app, given);
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    // --help and --version exit 0; every usage error exits 2.
    const int code = app.exit(e);
    // CLI11 has its own non-zero codes, for instance 106 for a missing required argument; they are
    // folded into 2, so that scripts can tell wrong usage from a failed command, which gives 1.
    return code == 0 ? 0 : 2;
  }
  for (size_t k = 0; k < commands.size(); ++k) {
    // An App converts to true once it was met on the command line. With one command required, the
    // first match is the only one.
    if (*commands[k]) return Run(kCommands[k], given, output);
  }
  // A fallback the compiler needs: parsing without a command has already thrown, so the loop finds
  // one.
  return 2;
}
