#pragma once

#include <QStringList>
#include <functional>

class QApplication;

// Start-up in its fixed order: the code tables first, then the one window, then the
// event loop. A failure to load the tables is shown in an error box naming them and
// ends the program with exit code 1 before any window exists. `args` are the
// program's arguments after its name: a file named there is opened at once.
int RunMsgEdit(QApplication& app, const QStringList& args, const std::function<void()>& loadTables);

// The loader the program uses: the tables compiled into it.
void LoadBuiltInTables();
