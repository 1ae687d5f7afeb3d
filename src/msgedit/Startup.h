#pragma once

#include <QStringList>
#include <functional>

class QApplication;
class QCommandLineParser;
class QCoreApplication;

// Start-up in its fixed order: the code tables first, then the one window, then the
// event loop. A failure to load the tables is shown in an error box naming them and
// ends the program with exit code 1 before any window exists. `args` are the
// program's arguments after its name: a file named there is opened at once.
int RunMsgEdit(QApplication& app, const QStringList& args, const std::function<void()>& loadTables);

// The loader the program uses: the tables compiled into it.
void LoadBuiltInTables();

// The window's language for Qt's own texts too: the file dialog's labels and buttons,
// the message boxes' buttons and the editors' context menus take Qt's simplified
// Chinese translation (qtbase_zh_CN in Qt's translations folder, from Debian's
// qt6-translations-l10n), with the few texts it lacks added, and QLocale() is the
// Chinese locale (the file dialog still shows dates in the system's). Returns false
// when the translation is not installed; those texts then stay in English.
bool UseWindowLanguage(QCoreApplication& app);

// The command line: an optional FILE to open at once, --help and --version.
void DescribeCommandLine(QCommandLineParser& parser);

// True when the arguments (argv[1] on, up to "--") ask for help or the version, which
// are answered without a window and so without a display.
bool AsksOnlyForText(int argc, const char* const* argv);
