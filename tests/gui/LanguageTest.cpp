// The window's language in Qt's own widgets: with Qt's simplified Chinese translation
// loaded, the open dialog's labels and buttons and the message boxes' buttons are in
// Chinese, and a file that cannot be read is reported with a Chinese reason.
#include <QDialogButtonBox>
#include <QFileSystemModel>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QtTest>
#include <cerrno>

#include "gui/ModalAnswer.h"
#include "gui/PrivateSettings.h"
#include "msgcore/report/SystemErrorText.h"
#include "msgcore/text/Jislib.h"
#include "msgedit/Startup.h"
#include "msgedit/main_form.h"
#include "support/TestFiles.h"

namespace {

// Chinese text: at least one CJK ideograph and no Latin letter, once the keyboard
// mnemonic ("(&O)" or a bare "&") is taken out.
bool IsChinese(QString text) {
  text.remove(QRegularExpression(QStringLiteral("\\(&.\\)|&")));
  bool ideograph = false;
  for (const QChar c : text) {
    if (c.isLetter() && c.unicode() < 0x80) return false;
    ideograph |= c.unicode() >= 0x4E00 && c.unicode() <= 0x9FFF;
  }
  return ideograph;
}

}  // namespace

class LanguageTest : public QObject {
  Q_OBJECT

  std::unique_ptr<msgtest::PrivateSettings> settings_;

 private slots:
  void initTestCase() {
    settings_ = std::make_unique<msgtest::PrivateSettings>();
    QVERIFY2(UseWindowLanguage(*qApp), "qtbase_zh_CN.qm is not in Qt's translations folder");
    msg::TJisTable tables;
  }

  void cleanup() { msgtest::ModalAnswers::Get().Clear(); }

  void openDialogLabelsAndButtonsAreChinese() {
    TForm_Msg form;
    form.show();
    QStringList texts;
    bool shown = false;
    msgtest::WhenModal([&](QWidget* w) {
      auto* dialog = qobject_cast<QFileDialog*>(w);
      shown = dialog != nullptr;
      if (dialog == nullptr) {
        w->close();
        return;
      }
      for (const char* name : {"lookInLabel", "fileNameLabel", "fileTypeLabel"}) {
        if (auto* label = dialog->findChild<QLabel*>(QLatin1String(name)))
          texts << label->text();
        else
          texts << QStringLiteral("(no %1)").arg(QLatin1String(name));
      }
      // The type column's text for a folder. Windows names it itself, in the system's
      // language (wine's is English), so there only Qt's own texts are checked.
#ifndef _WIN32
      if (auto* model = dialog->findChild<QFileSystemModel*>())
        texts << model->type(model->index(QDir::tempPath()));
#endif
      auto* box = dialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
      if (box != nullptr) {
        for (QAbstractButton* button : box->buttons()) texts << button->text();
      }
      // A picture for a person to look at, beside the main window's.
      const QString out = QStringLiteral(MSG_BINARY_DIR "/screenshots/open_dialog.png");
      QDir().mkpath(QFileInfo(out).path());
      dialog->grab().save(out);
      dialog->reject();
    });
    QTest::mouseClick(form.Btn_Load, Qt::LeftButton);
    QVERIFY(shown);
#ifdef _WIN32
    QCOMPARE(texts.size(), 5);  // three labels, Open and Cancel
#else
    QCOMPARE(texts.size(), 6);  // three labels, a folder's type, Open and Cancel
#endif
    for (const QString& text : texts) QVERIFY2(IsChinese(text), qPrintable(text));
  }

  // A name typed into the dialog that names no file: the error box gives the reason
  // in Chinese, and its one button is Chinese too.
  void unreadableFileIsReportedInChinese() {
    msgtest::TempDir dir;
    const QString missing = QString::fromStdString(dir.File("missing.msg"));
    TForm_Msg form;
    form.show();
    QString boxText;
    QStringList buttons;
    msgtest::AnswerOpenDialog(missing);
    msgtest::WhenModal([&](QWidget* w) {
      if (auto* box = qobject_cast<QMessageBox*>(w)) {
        boxText = box->text();
        for (QAbstractButton* button : box->buttons()) buttons << button->text();
      }
      w->close();
    });
    QTest::mouseClick(form.Btn_Load, Qt::LeftButton);
    QTRY_COMPARE(msgtest::ModalAnswers::Get().Pending(), size_t{0});
    QVERIFY2(boxText.contains(QString::fromStdString(msg::SystemErrorText(ENOENT))),
             qPrintable(boxText));
    QCOMPARE(buttons.size(), 1);
    QVERIFY2(IsChinese(buttons.first()), qPrintable(buttons.first()));
  }
};

QTEST_MAIN(LanguageTest)
#include "LanguageTest.moc"
