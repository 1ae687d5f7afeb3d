// msgedit: the desktop editor for game message files.
#include <QApplication>

#include "msgedit/Startup.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  return RunMsgEdit(app, QApplication::arguments().mid(1), LoadBuiltInTables);
}
