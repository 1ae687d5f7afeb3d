// Start-up: the code tables before the window, an error box and exit code 1 when they
// are missing, a file named on the command line opened at once, and exit code 0 when
// the window closes.
#include <QListView>
#include <QtTest>

#include "gui/ModalAnswer.h"
#include "gui/PrivateSettings.h"
#include "msgcore/error/MsgError.h"
#include "msgcore/text/Jislib.h"
#include "msgedit/Startup.h"
#include "msgedit/main_form.h"
#include "support/MsgFixtures.h"

class StartupTest : public QObject {
  Q_OBJECT

  msgtest::PrivateSettings settings_;  // the window remembers the file it opens

 private slots:
  // Runs first, while the process has loaded no table yet.
  void missingTableStopsStartUpWithAnErrorBox() {
    msgtest::SeenBox box;
    msgtest::AnswerBox(box);
    bool windowCreated = false;
    QTimer probe;
    QObject::connect(&probe, &QTimer::timeout, [&] { windowCreated |= Form_Msg != nullptr; });
    probe.start(1);
    const int code =
        RunMsgEdit(*qApp, {}, [] { msg::TJisTable tables(std::span<const uint8_t>{}); });
    QCOMPARE(code, 1);
    QVERIFY(box.shown);
    QCOMPARE(box.icon, QMessageBox::Critical);
    const msg::MsgError missing(msg::ErrorKind::CodeTableMissing);
    QCOMPARE(box.text, QString::fromStdString(msg::ExceptionDisplayText(missing.what())));
    QVERIFY(!windowCreated);
    QVERIFY(!msg::TablesLoaded);
  }

  void fileOnTheCommandLineIsOpenedAndClosingExitsWithZero() {
    msgtest::TempDir dir;
    const std::string path = dir.File("start.msg");
    msgtest::WriteFile(path, msgtest::StoredFile({"a", "b", "c"}));
    int listed = -1;
    QTimer::singleShot(0, [&] {
      QTRY_VERIFY(Form_Msg != nullptr && Form_Msg->ListBox_Msg->model()->rowCount() == 3);
      listed = Form_Msg->ListBox_Msg->model()->rowCount();
      Form_Msg->close();
    });
    const int code = RunMsgEdit(*qApp, {QString::fromStdString(path)}, LoadBuiltInTables);
    QCOMPARE(code, 0);
    QCOMPARE(listed, 3);
    QVERIFY(msg::TablesLoaded);
    QVERIFY(Form_Msg == nullptr);
  }
};

QTEST_MAIN(StartupTest)
#include "StartupTest.moc"
