/*
 * Sets the language of Qt's own texts, defines and pre-scans the command line, and runs the
 * program from table loading to the end of the event loop. The command-line and language functions
 * need no window, so they serve a plain QCoreApplication as well; RunMsgEdit needs the full
 * QApplication.
 */
#include "msgedit/Startup.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QLibraryInfo>
#include <QLocale>
#include <QMessageBox>
#include <QTimer>
#include <QTranslator>
#include <cstring>
#include <exception>

#include "msgcore/error/MsgError.h"
#include "msgcore/text/Jislib.h"
#include "msgedit/AppIcon.h"
#include "msgedit/main_form.h"

namespace {

// The few texts of Qt's dialogs that Qt's own simplified Chinese translation lacks:
// the type the file dialog gives a folder or a drive.
class MissingQtTexts : public QTranslator {
 public:
  using QTranslator::QTranslator;
  // No file is loaded into this translator, so the base class would report it empty and
  // installTranslator would return false.
  bool isEmpty() const override { return false; }
  // A null string means "not found here", and Qt then asks the next translator.
  QString translate(const char* context, const char* sourceText, const char*, int) const override {
    if (std::strcmp(context, "QAbstractFileIconProvider") != 0) return {};
    if (std::strcmp(sourceText, "Folder") == 0) return QStringLiteral("文件夹");
    if (std::strcmp(sourceText, "Drive") == 0) return QStringLiteral("驱动器");
    return {};
  }
};

}  // namespace

void LoadBuiltInTables() { msg::TJisTable tables; }

bool UseWindowLanguage(QCoreApplication& app) {
  const QLocale chinese(QLocale::Chinese, QLocale::China);
  // Set before the load, so the default locale stays Chinese even when false is returned.
  QLocale::setDefault(chinese);
  auto* translator = new QTranslator(&app);
  if (!translator->load(chinese, QStringLiteral("qtbase"), QStringLiteral("_"),
                        QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    delete translator;
    return false;
  }
  // Qt asks the translator installed last first, so MissingQtTexts answers its two texts and the
  // rest falls through to qtbase.
  return QCoreApplication::installTranslator(translator) &&
         QCoreApplication::installTranslator(new MissingQtTexts(&app));
}

void DescribeCommandLine(QCommandLineParser& parser) {
  parser.setApplicationDescription(
      QStringLiteral("Msg文件编辑器：打开游戏的消息文件（Big5），解压，以简体中文（GBK）"
                     "阅读和编辑每一条消息，再写回文件。"));
  parser.addHelpOption();
  parser.addVersionOption();
  parser.addPositionalArgument(QStringLiteral("文件"), QStringLiteral("启动后立即打开的消息文件"),
                               QStringLiteral("[文件]"));
}

// Reads the raw argv because the answer decides which application class is constructed. "a.msg -v"
// gives true at i = 2; "-- -v" gives false at i = 1, since what follows "--" is positional.
bool AsksOnlyForText(int argc, const char* const* argv) {
  for (int i = 1; i < argc; ++i) {
    const char* arg = argv[i];
    if (std::strcmp(arg, "--") == 0) return false;
    for (const char* option : {"-h", "--help", "--help-all", "-v", "--version"}) {
      if (std::strcmp(arg, option) == 0) return true;
    }
  }
  return false;
}

int RunMsgEdit(QApplication& app, const QStringList& args,
               const std::function<void()>& loadTables) {
  app.setWindowIcon(MakeAppIcon());
  try {
    loadTables();
  } catch (const std::exception& e) {
    QMessageBox box(QMessageBox::Critical, QApplication::applicationName(),
                    QString::fromUtf8(msg::ExceptionDisplayText(e.what())), QMessageBox::Ok);
    box.exec();
    return 1;
  }

  TForm_Msg form;
  Form_Msg = &form;
  form.show();
  if (!args.isEmpty()) {
    const QString path = args.first();
    // Runs once the event loop has started; path is captured by value because it goes out of scope
    // before then.
    QTimer::singleShot(0, &form, [&form, path] { form.OpenFile(path); });
  }
  app.exec();
  // The form is a local, so the global pointer is cleared before it is destroyed.
  Form_Msg = nullptr;
  return 0;
}
