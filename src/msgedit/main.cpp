// msgedit: the desktop editor for game message files.
#include <QApplication>
#include <QCommandLineParser>
#include <cstdio>

#include "msgedit/Startup.h"
#include "msgedit/WritePolicy.h"

namespace {

// The file to open, if any; --help, --version and a bad option are answered here and
// end the program.
QStringList ParseCommandLine(const QCoreApplication& app) {
  QCommandLineParser parser;
  DescribeCommandLine(parser);
  parser.process(app);
  return parser.positionalArguments();
}

void UseWindowLanguageOrWarn(QCoreApplication& app) {
  if (!UseWindowLanguage(app)) {
    std::fputs(
        "msgedit: 找不到 Qt 的简体中文翻译 qtbase_zh_CN（qt6-translations-l10n），"
        "对话框将显示英文\n",
        stderr);
  }
}

}  // namespace

int main(int argc, char** argv) {
  KeepWritesPastSizeLimitAsErrors();
  QCoreApplication::setApplicationVersion(QStringLiteral(MSG_VERSION));
  QGuiApplication::setDesktopFileName(QStringLiteral(MSG_APP_ID));
  if (AsksOnlyForText(argc, argv)) {
    QCoreApplication app(argc, argv);
    UseWindowLanguageOrWarn(app);
    ParseCommandLine(app);
    return 0;
  }
  QApplication app(argc, argv);
  UseWindowLanguageOrWarn(app);
  return RunMsgEdit(app, ParseCommandLine(app), LoadBuiltInTables);
}
