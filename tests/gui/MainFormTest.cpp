// The main window driven through its real widgets on the offscreen platform: its
// layout, which control reaches which command, whole workflows on files made by the
// test, the exception display, and the questions that keep unsaved work.
#include <QCompleter>
#include <QListView>
#include <QMenuBar>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QtTest>
#include <filesystem>

#include "gui/ModalAnswer.h"
#include "gui/PrivateSettings.h"
#include "gui/WindowTestBase.h"
#include "msgcore/edit/MsgDocument.h"
#include "msgcore/report/SystemErrorText.h"
#include "msgcore/text/CharacterCode.h"
#include "msgcore/text/CodePage.h"
#include "msgcore/text/Jislib.h"
#include "msgcore/text/ReadingConversion.h"
#include "msgcore/text/Utf8.h"
#include "msgedit/main_form.h"
#include "support/Big5Text.h"
#include "support/MsgFixtures.h"
#include "support/SampleText.h"

using msgtest::AnswerBox;
using msgtest::AnswerOpenDialog;
using msgtest::Bytes;
using msgtest::SeenBox;

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

// 举 (C1 7C) shows as 举; 發 (B5 6F) as 发; 勝 (B3 D3) as the table's filler, or in
// full display as itself.
const std::string kJu = "\xC1\x7C";
const std::string kFa = "\xB5\x6F";
const std::string kSheng = "\xB3\xD3";

using msgtest::Big5;

bool ReadingSetting() {
  return QSettings(QStringLiteral("msgedit"), QStringLiteral("msgedit"))
      .value(QStringLiteral("display/reading"), true)
      .toBool();
}

}  // namespace

class MainFormTest : public msgtest::WindowTestBase {
  Q_OBJECT

 private:
  std::string Make(const std::string& name, const Bytes& bytes) {
    msgtest::WriteFile(dir_->File(name), bytes);
    return dir_->File(name);
  }
  void LoadThroughDialog(const std::string& path) {
    AnswerOpenDialog(Q(path));
    QTest::mouseClick(form_->Btn_Load, Qt::LeftButton);
  }
  int Rows() const { return form_->ListBox_Msg->model()->rowCount(); }
  // Not a slot: Qt Test would run it as a test of its own.
  void ShowNewForm() {
    ShowWindow();
    QTest::qWait(20);  // the placement runs once the window is shown
  }

 private slots:
  void initTestCase() { msg::TJisTable tables; }

  void init() {
    dir_ = std::make_unique<msgtest::TempDir>();
    // Each test starts from no remembered choices, and none reaches the user's own.
    for (auto format : {QSettings::NativeFormat, QSettings::IniFormat}) {
      QSettings::setPath(format, QSettings::UserScope, Q(dir_->File("settings")));
    }
    msgtest::PrivateSettings::ClearRegistry();
    ShowNewForm();
  }

  void cleanup() { CloseWindow(); }

  void windowMatchesTheLayout() {
    QCOMPARE(form_->windowTitle(), QStringLiteral("Msg文件编辑器"));
    QCOMPARE(form_->frameGeometry().topLeft(), QPoint(294, 131));
    QCOMPARE(form_->frameGeometry().size(), QSize(432, 444));
    QVERIFY(!form_->windowIcon().isNull());
    QVERIFY(form_->windowIcon().availableSizes().contains(QSize(32, 32)));

    struct Control {
      QWidget* widget;
      const char* name;
      QString caption;
      QRect place;
      bool enabled;
    };
    const Control controls[] = {
        {form_->Btn_Extract, "Btn_Extract", QStringLiteral("解压"), {145, 368, 65, 25}, false},
        {form_->Btn_Exit, "Btn_Exit", QStringLiteral("退出"), {352, 368, 65, 25}, true},
        {form_->ListBox_Msg, "ListBox_Msg", {}, {8, 0, 81, 329}, true},
        {form_->Memo_Msg, "Memo_Msg", {}, {96, 0, 321, 361}, true},
        {form_->Btn_Load, "Btn_Load", QStringLiteral("读取Msg"), {76, 368, 65, 25}, true},
        {form_->Btn_Write, "Btn_Write", QStringLiteral("写入Msg"), {283, 368, 65, 25}, false},
        {form_->Btn_Save, "Btn_Save", QStringLiteral("保存修改"), {214, 368, 65, 25}, false},
        {form_->Btn_Add, "Btn_Add", QStringLiteral("添加"), {11, 336, 33, 25}, true},
        {form_->Btn_Delete, "Btn_Delete", QStringLiteral("删除"), {51, 336, 33, 25}, true},
        {form_->Btn_Help, "Btn_Help", QStringLiteral("帮助"), {6, 368, 65, 25}, true},
    };
    for (const Control& c : controls) {
      QCOMPARE(c.widget->objectName(), QString::fromLatin1(c.name));
      QCOMPARE(c.widget->geometry(), c.place);
      QCOMPARE(c.widget->isEnabled(), c.enabled);
      if (auto* button = qobject_cast<QPushButton*>(c.widget)) QCOMPARE(button->text(), c.caption);
    }
    // Tab order: the controls in the order above.
    for (size_t i = 0; i + 1 < std::size(controls); ++i) {
      QWidget* next = controls[i].widget->nextInFocusChain();
      while (next != nullptr && next->focusPolicy() == Qt::NoFocus) next = next->nextInFocusChain();
      if (controls[i].widget == form_->Memo_Msg) continue;  // the memo's viewport sits between
      QCOMPARE(next, controls[i + 1].widget);
    }
    QCOMPARE(form_->ListBox_Msg->selectionMode(), QAbstractItemView::SingleSelection);
    QCOMPARE(form_->Memo_Msg->lineWrapMode(), QPlainTextEdit::WidgetWidth);
    QCOMPARE(form_->Memo_Msg->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    QVERIFY(Memo().isEmpty());

    // The menu: "文件" with its items and separators, then two commands on the bar, the
    // find menu, and last the view menu with its one checkable command, off at first.
    const QList<QAction*> bar = form_->MainMenu1->actions();
    QCOMPARE(bar.size(), 5);
    QCOMPARE(bar[0]->text(), QStringLiteral("文件(&F)"));
    QCOMPARE(bar[1], form_->N8);
    QCOMPARE(form_->N8->text(), QStringLiteral("保存修改(&S)"));
    QCOMPARE(bar[2], form_->A1);
    QCOMPARE(form_->A1->text(), QStringLiteral("帮助(&H)"));
    QCOMPARE(bar[3], form_->N9->menuAction());
    QCOMPARE(bar[4], form_->View1->menuAction());
    QCOMPARE(bar[4]->text(), QStringLiteral("查看(&V)"));
    QCOMPARE(form_->View1->actions(),
             (QList<QAction*>{form_->FullDisplay1, form_->ModeSeparator1, form_->Reading1}));
    QCOMPARE(form_->FullDisplay1->text(), QStringLiteral("完整显示(&F)"));
    QVERIFY(form_->FullDisplay1->isCheckable() && !form_->FullDisplay1->isChecked());
    // The reading mode at first; full display is the table mode's, greyed meanwhile.
    QCOMPARE(form_->Reading1->text(), QStringLiteral("阅读模式(&R)"));
    QVERIFY(form_->Reading1->isCheckable() && form_->Reading1->isChecked());
    QVERIFY(!form_->FullDisplay1->isEnabled());
    QVERIFY(form_->ModeSeparator1->isSeparator());
    const QList<QAction*> file = form_->N1->actions();
    // The design's items first, as they were; what was added since comes after them.
    QCOMPARE(file, (QList<QAction*>{form_->N2, form_->N6, form_->N7, form_->N3, form_->N4,
                                    form_->N5, form_->N13, form_->N14, form_->N15->menuAction()}));
    QVERIFY(form_->N13->isSeparator());
    QCOMPARE(form_->N14->text(), QStringLiteral("另存为(&A)..."));
    QCOMPARE(form_->N2->text(), QStringLiteral("读取(&R)"));
    QCOMPARE(form_->N6->text(), QStringLiteral("写入(&W)"));
    QCOMPARE(form_->N3->text(), QStringLiteral("解压(&E)"));
    QCOMPARE(form_->N5->text(), QStringLiteral("退出(&X)"));
    QVERIFY(form_->N4->isSeparator() && form_->N7->isSeparator());
    for (QAction* a :
         {form_->N2, form_->N3, form_->N5, form_->N6, form_->N8, form_->A1, form_->Reading1}) {
      QVERIFY(a->isEnabled());
      QVERIFY(a->shortcut().isEmpty());
    }
  }

  void menuReachesCommandsBeforeAnyLoad() {
    SeenBox extract, write, save;
    AnswerBox(extract);
    form_->N3->trigger();
    QVERIFY(extract.shown);
    QCOMPARE(extract.text, QStringLiteral("无法写入文件"));
    QCOMPARE(extract.icon, QMessageBox::NoIcon);
    QCOMPARE(extract.buttons, 1);

    AnswerBox(write);
    form_->N6->trigger();
    QCOMPARE(write.text, QStringLiteral("无法写入文件"));

    // Save with nothing selected: the list's own error, in the exception display.
    AnswerBox(save);
    form_->N8->trigger();
    QCOMPARE(save.text, QStringLiteral("List index out of bounds (-1)"));
    QCOMPARE(save.icon, QMessageBox::Critical);
    QVERIFY(form_->isVisible());
  }

  // The design's words stay as they are, with a line under them that says what to do;
  // a file that is no message file is called that.
  void errorsSayWhatToDo() {
    SeenBox write, save;
    AnswerBox(write);
    form_->N6->trigger();
    QCOMPARE(write.text, QStringLiteral("无法写入文件"));
    QVERIFY2(write.informative.contains(QStringLiteral("读取Msg")), qPrintable(write.informative));
    AnswerBox(save);
    form_->N8->trigger();
    QCOMPARE(save.text, QStringLiteral("List index out of bounds (-1)"));
    QVERIFY2(save.informative.contains(QStringLiteral("选择一条消息")),
             qPrintable(save.informative));

    const std::string text = Make("notes.txt", Bytes{'n', 'o', 't', 'e', 's', '\n'});
    SeenBox load;
    AnswerBox(load);
    form_->OpenFile(Q(text));
    QVERIFY2(load.text.contains(QStringLiteral("不是消息文件")), qPrintable(load.text));
    QVERIFY(load.informative.isEmpty());
  }

  void menuMnemonicsReachTheirCommands() {
    form_->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(form_.get()));
    // Alt+S runs Save at once from the menu bar: nothing selected, so the list's error.
    SeenBox save;
    AnswerBox(save);
    QTest::keyClick(form_.get(), Qt::Key_S, Qt::AltModifier);
    QTRY_VERIFY(save.shown);
    QCOMPARE(save.text, QStringLiteral("List index out of bounds (-1)"));

    // Alt+F opens the file menu; R there opens the load dialog.
    form_->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(form_.get()));
    bool dialogShown = false;
    AnswerOpenDialog(QString(), &dialogShown);
    QTest::keyClick(form_.get(), Qt::Key_F, Qt::AltModifier);
    QTRY_VERIFY(form_->N1->isVisible());
    QTest::keyClick(form_->N1, Qt::Key_R);
    QTRY_VERIFY(dialogShown);
  }

  void controlsWithoutActionDoNothing() {
    const std::string path = Make("s.msg", msgtest::StoredFile({"a"}));
    LoadThroughDialog(path);
    QCOMPARE(Rows(), 1);
    for (QPushButton* b : {form_->Btn_Add, form_->Btn_Delete, form_->Btn_Help})
      QTest::mouseClick(b, Qt::LeftButton);
    form_->A1->trigger();
    QTest::qWait(20);
    QVERIFY(QApplication::activeModalWidget() == nullptr);
    QCOMPARE(Rows(), 1);
    QCOMPARE(form_->editor().document().MsgList, (std::vector<std::string>{"a"}));
  }

  void wholeWorkflowWithTheMouse() {
    const std::string path =
        Make("game.msg", msgtest::CompressedFile({"first", kJu + "\r\n" + kFa, "third"}));
    LoadThroughDialog(path);
    QVERIFY(form_->Btn_Extract->isEnabled());
    QVERIFY(form_->Btn_Save->isEnabled() && form_->Btn_Write->isEnabled());
    QCOMPARE(Rows(), 0);
    QCOMPARE(form_->windowTitle(), QStringLiteral("game.msg[*] - 已压缩 - Msg文件编辑器"));

    SeenBox extracted;
    AnswerBox(extracted);
    QTest::mouseClick(form_->Btn_Extract, Qt::LeftButton);
    QCOMPARE(extracted.text, Q("成功解压" + path + "，原文件保存为" + path + ".old"));
    QCOMPARE(Rows(), 3);
    QCOMPARE(Row(2).data().toString(), QStringLiteral("2"));
    QVERIFY(form_->ListBox_Msg->selectionModel()->selectedIndexes().isEmpty());

    ClickRow(1);
    QCOMPARE(Memo(), QStringLiteral("举\n发"));
    form_->Memo_Msg->setFocus();
    form_->Memo_Msg->moveCursor(QTextCursor::End);
    QTest::keyClicks(form_->Memo_Msg, QStringLiteral("ok"));
    QTest::keyClick(form_->Memo_Msg, Qt::Key_Return);  // Enter breaks the line
    QTest::keyClicks(form_->Memo_Msg, QStringLiteral("x"));
    QTest::mouseClick(form_->Btn_Save, Qt::LeftButton);
    QCOMPARE(form_->editor().document().MsgList[1], kJu + "\r\n" + kFa + "ok\r\nx");
    QVERIFY(form_->isWindowModified());

    QTest::mouseClick(form_->Btn_Write, Qt::LeftButton);
    QVERIFY(!form_->isWindowModified());
    QVERIFY(std::filesystem::exists(path + ".bak"));

    LoadThroughDialog(path);  // stored now: parsed at once
    QVERIFY(!form_->Btn_Extract->isEnabled());
    ClickRow(1);
    QCOMPARE(Memo(), QStringLiteral("举\n发ok\nx"));
  }

  void arrowKeysShowEachMessage() {
    LoadThroughDialog(Make("s.msg", msgtest::StoredFile({"zero", "one", "two"})));
    QCOMPARE(form_->ListBox_Msg->visualRect(Row(1)).height(), 13);
    ClickRow(0);
    QCOMPARE(Memo(), QStringLiteral("zero"));
    form_->ListBox_Msg->setFocus();
    QTest::keyClick(form_->ListBox_Msg, Qt::Key_Down);
    QCOMPARE(Memo(), QStringLiteral("one"));
    QTest::keyClick(form_->ListBox_Msg, Qt::Key_Down);
    QCOMPARE(Memo(), QStringLiteral("two"));
    QTest::keyClick(form_->ListBox_Msg, Qt::Key_Up);
    QCOMPARE(Memo(), QStringLiteral("one"));
  }

  // The keyboard: the list has the focus at start (Space there closes nothing), the
  // first Down in a list with nothing selected shows message 0, Enter presses the
  // focused button, and the changed-file question names its buttons in their order.
  void keyboardGoesWhereItShould() {
    form_->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(form_.get()));
    QCOMPARE(QApplication::focusWidget(), form_->ListBox_Msg);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    QVERIFY(form_->isVisible());

    const std::string path = Make("s.msg", msgtest::StoredFile({"zero", "one"}));
    form_->OpenFile(Q(path));
    form_->Btn_Exit->setFocus();
    QTest::keyClick(form_->Btn_Exit, Qt::Key_Tab);  // tabbed in, as the view knows
    QCOMPARE(QApplication::focusWidget(), form_->ListBox_Msg);
    QTest::keyClick(form_->ListBox_Msg, Qt::Key_Down);
    QCOMPARE(Memo(), QStringLiteral("zero"));
    QTest::keyClick(form_->ListBox_Msg, Qt::Key_Down);
    QCOMPARE(Memo(), QStringLiteral("one"));

    bool dialogShown = false;
    AnswerOpenDialog(QString(), &dialogShown);
    form_->Btn_Load->setFocus();
    QTest::keyClick(form_->Btn_Load, Qt::Key_Return);
    QTRY_VERIFY(dialogShown);

    QTest::keyClicks(form_->Memo_Msg, QStringLiteral("A"));
    QTest::mouseClick(form_->Btn_Save, Qt::LeftButton);
    msgtest::WriteFile(path, msgtest::StoredFile({"theirs"}));
    QStringList shown;
    QString question;
    msgtest::WhenModal([&](QWidget* w) {
      auto* box = qobject_cast<QMessageBox*>(w);
      if (box == nullptr) {
        w->close();
        return;
      }
      question = box->text();
      QList<QAbstractButton*> buttons = box->buttons();
      std::sort(buttons.begin(), buttons.end(), [](QAbstractButton* a, QAbstractButton* b) {
        return a->mapToGlobal(QPoint()).x() < b->mapToGlobal(QPoint()).x();
      });
      for (QAbstractButton* b : buttons) shown.append(b->text());
      box->button(QMessageBox::Cancel)->click();
    });
    QTest::mouseClick(form_->Btn_Write, Qt::LeftButton);
    QCOMPARE(shown, (QStringList{QStringLiteral("覆盖(&O)"), QStringLiteral("重新读取(&R)"),
                                 QStringLiteral("取消(&C)")}));
    QVERIFY(question.indexOf(QStringLiteral("覆盖")) <
            question.indexOf(QStringLiteral("重新读取")));
  }

  void failedLoadIsShownAndTheEditorGoesOn() {
    const std::string good = Make("s.msg", msgtest::StoredFile({"a"}));
    LoadThroughDialog(good);
    SeenBox error;
    AnswerOpenDialog(Q(dir_->File("no such file")));  // a typed name need not exist
    AnswerBox(error);
    QTest::mouseClick(form_->Btn_Load, Qt::LeftButton);
    QCOMPARE(error.icon, QMessageBox::Critical);
    QVERIFY2(error.text.contains(Q(dir_->File("no such file"))), qPrintable(error.text));
    QVERIFY(error.text.endsWith(QLatin1Char('.')));  // the display adds a full stop
    QCOMPARE(form_->editor().document().FileName, good);
    QCOMPARE(Rows(), 1);
  }

  // The open dialog lists every file at first and offers message files alone; it
  // opens in the folder of the file opened last, and 最近打开的文件 reopens the files
  // opened last, newest first, also in the next run.
  void openDialogAndRecentFilesRemember() {
    QCOMPARE(
        form_->OpenDialog->nameFilters(),
        (QStringList{QStringLiteral("所有文件 (*)"), QStringLiteral("Msg 文件 (*.msg *.MSG)")}));
    QCOMPARE(form_->OpenDialog->selectedNameFilter(), QStringLiteral("所有文件 (*)"));
    QCOMPARE(form_->N15->actions().size(), 1);
    QVERIFY(!form_->N15->actions().first()->isEnabled());  // none yet

    std::filesystem::create_directory(dir_->File("sub"));
    const std::string first = Make("first.msg", msgtest::StoredFile({"one"}));
    const std::string second = Make("sub/second.MSG", msgtest::StoredFile({"a", "b"}));
    LoadThroughDialog(first);
    LoadThroughDialog(second);
    ShowNewForm();
    QCOMPARE(QFileInfo(form_->OpenDialog->directory().absolutePath()).canonicalFilePath(),
             QFileInfo(Q(dir_->File("sub"))).canonicalFilePath());
    const QList<QAction*> recent = form_->N15->actions();
    QCOMPARE(recent.size(), 4);  // two files, a separator, the command that clears them
    QCOMPARE(recent[0]->text(), QStringLiteral("&1 second.MSG"));
    QCOMPARE(recent[1]->text(), QStringLiteral("&2 first.msg"));
    recent[1]->trigger();
    QCOMPARE(form_->editor().document().FileName,
             QFileInfo(Q(first)).absoluteFilePath().toStdString());
    QCOMPARE(form_->N15->actions()[0]->text(), QStringLiteral("&1 first.msg"));
    form_->N15->actions().last()->trigger();
    QCOMPARE(form_->N15->actions().size(), 1);
  }

  void cancelledDialogChangesNothing() {
    bool shown = false;
    AnswerOpenDialog(QString(), &shown);
    form_->N2->trigger();
    QVERIFY(shown);
    QVERIFY(form_->editor().document().FileName.empty());
    QVERIFY(!form_->Btn_Save->isEnabled());
  }

  void unsavedMemoEditIsNeverDroppedSilently() {
    LoadThroughDialog(Make("s.msg", msgtest::StoredFile({"zero", "one"})));
    ClickRow(0);
    QTest::keyClicks(form_->Memo_Msg, QStringLiteral("A"));

    SeenBox cancel;
    AnswerBox(cancel, QMessageBox::Cancel);
    ClickRow(1);
    QVERIFY(cancel.shown);
    QCOMPARE(form_->ListBox_Msg->currentIndex().row(), 0);  // the selection goes back
    QCOMPARE(Memo(), QStringLiteral("Azero"));

    SeenBox keep;
    AnswerBox(keep, QMessageBox::Save);
    ClickRow(1);
    QVERIFY(keep.shown);
    QCOMPARE(Memo(), QStringLiteral("one"));
    QCOMPARE(form_->editor().document().MsgList[0],
             std::string("Azero"));  // kept in its own message

    QTest::keyClicks(form_->Memo_Msg, QStringLiteral("B"));
    SeenBox drop;
    AnswerBox(drop, QMessageBox::Discard);
    ClickRow(0);
    QCOMPARE(Memo(), QStringLiteral("Azero"));
    QCOMPARE(form_->editor().document().MsgList[1], std::string("one"));
  }

  // Text that no shown message stands for, typed before any was chosen or left by an
  // edit whose message went with an Extract, stays in the memo as it was (the memo is
  // never cleared) and is asked about before a load, a close or a message replaces it.
  void strayMemoTextIsAskedAboutBeforeItIsDropped() {
    const std::string stored = Make("s.msg", msgtest::StoredFile({"zero", "one"}));
    form_->Memo_Msg->setFocus();
    QTest::keyClicks(form_->Memo_Msg, QStringLiteral("words"));
    SeenBox cancelLoad;
    AnswerBox(cancelLoad, QMessageBox::Cancel);
    QTest::mouseClick(form_->Btn_Load, Qt::LeftButton);  // no dialog follows a cancel
    QVERIFY(cancelLoad.shown);
    QVERIFY(cancelLoad.text.contains(QStringLiteral("不属于任何消息")));
    QVERIFY(form_->editor().document().FileName.empty());

    SeenBox cancelClose;
    AnswerBox(cancelClose, QMessageBox::Cancel);
    QVERIFY(!form_->close());
    QVERIFY(cancelClose.shown);

    SeenBox dropForLoad;
    AnswerBox(dropForLoad, QMessageBox::Discard);
    LoadThroughDialog(stored);
    QVERIFY(dropForLoad.shown);
    QCOMPARE(Rows(), 2);
    QCOMPARE(Memo(), QStringLiteral("words"));
    ClickRow(0);  // dropped once: not asked again
    QCOMPARE(Memo(), QStringLiteral("zero"));

    // An edit of a message of the earlier list, whose message Extract takes away.
    form_->OpenFile(Q(Make("p.msg", msgtest::CompressedFile({"alpha", "beta"}))));
    QTest::keyClicks(form_->Memo_Msg, QStringLiteral("X"));
    SeenBox extracted;
    AnswerBox(extracted);
    QTest::mouseClick(form_->Btn_Extract, Qt::LeftButton);
    QVERIFY(extracted.shown);
    const QString edited = Memo();
    QVERIFY(edited.contains(QLatin1Char('X')));
    SeenBox cancel;
    AnswerBox(cancel, QMessageBox::Cancel);
    ClickRow(1);
    QVERIFY(cancel.shown);
    QCOMPARE(Memo(), edited);
    QVERIFY(form_->ListBox_Msg->selectionModel()->selectedIndexes().isEmpty());
    SeenBox drop;
    AnswerBox(drop, QMessageBox::Discard);
    ClickRow(1);
    QVERIFY(drop.shown);
    QCOMPARE(Memo(), QStringLiteral("beta"));
  }

  // Full display from the menu: the shown message is shown again at once, typed
  // characters go by their Big5 code, an unsaved edit is asked about first, and the
  // choice outlives the window.
  void fullDisplayIsAMenuCommandRememberedBetweenRuns() {
    const std::string path = Make("s.msg", msgtest::StoredFile({"zero", kSheng + "a"}));
    form_->OpenFile(Q(path));  // as from the command line: no dialog takes the keys
    ClickRow(1);
    QCOMPARE(Memo(), QStringLiteral("胜a"));  // read
    form_->Reading1->trigger();               // to the table mode: no edit, no question
    QVERIFY(form_->FullDisplay1->isEnabled());
    QCOMPARE(Memo(), QStringLiteral("??a"));

    form_->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(form_.get()));
    QTest::keyClick(form_.get(), Qt::Key_V, Qt::AltModifier);
    QTRY_VERIFY(form_->View1->isVisible());
    QTest::keyClick(form_->View1, Qt::Key_F);
    QTRY_COMPARE(Memo(), QStringLiteral("勝a"));
    QVERIFY(form_->FullDisplay1->isChecked());
    QCOMPARE(QSettings(QStringLiteral("msgedit"), QStringLiteral("msgedit"))
                 .value(QStringLiteral("display/full"))
                 .toBool(),
             true);

    form_->Memo_Msg->moveCursor(QTextCursor::End);
    form_->Memo_Msg->insertPlainText(QStringLiteral("勝"));
    QTest::mouseClick(form_->Btn_Save, Qt::LeftButton);  // the table alone refuses it
    QCOMPARE(form_->editor().document().MsgList[1], kSheng + "a" + kSheng);

    QTest::keyClicks(form_->Memo_Msg, QStringLiteral("b"));
    SeenBox cancel;
    AnswerBox(cancel, QMessageBox::Cancel);
    form_->FullDisplay1->trigger();
    QVERIFY(cancel.shown);
    QVERIFY(form_->FullDisplay1->isChecked());
    QCOMPARE(Memo(), QStringLiteral("勝a勝b"));

    SeenBox drop;
    AnswerBox(drop, QMessageBox::Discard);
    form_->FullDisplay1->trigger();
    QVERIFY(drop.shown);
    QVERIFY(!form_->FullDisplay1->isChecked());
    QCOMPARE(Memo(), QStringLiteral("??a??"));
    QCOMPARE(form_->editor().document().MsgList[1], kSheng + "a" + kSheng);

    form_->FullDisplay1->trigger();  // no edit: no question
    QCOMPARE(Memo(), QStringLiteral("勝a勝"));
    SeenBox write;
    AnswerBox(write, QMessageBox::Discard);  // the saved edit is not written
    QVERIFY(form_->close());
    QVERIFY(write.shown);
    ShowNewForm();
    QVERIFY(form_->FullDisplay1->isChecked());
    LoadThroughDialog(path);
    ClickRow(1);
    QCOMPARE(Memo(), QStringLiteral("勝a"));
  }

  // The reading mode at first: the game's text read as simplified Chinese by phrase,
  // what GBK lacks shown as itself, typed text saved as its traditional form; the
  // toggle to the table mode keeps an unsaved edit and is remembered.
  void readingModeIsTheDefaultAndToggles() {
    if (!msg::ReadingConversion::Available()) QSKIP("this build has no reading mode");
    const std::string read = Big5("網路範例勝利‧﹏");
    const std::string path = Make("r.msg", msgtest::StoredFile({read, Big5("來了")}));
    form_->OpenFile(Q(path));
    ClickRow(0);
    QCOMPARE(Memo(), QStringLiteral("网路范例胜利‧﹏"));
    QTest::mouseClick(form_->Btn_Save, Qt::LeftButton);  // no edit: every byte stays
    QCOMPARE(form_->editor().document().MsgList[0], read);
    ClickRow(1);
    QCOMPARE(Memo(), QStringLiteral("来了"));
    form_->Memo_Msg->moveCursor(QTextCursor::Start);
    QTest::sendKeyEvent(QTest::Click, form_->Memo_Msg, Qt::Key_unknown, QStringLiteral("后"),
                        Qt::NoModifier);
    QTest::mouseClick(form_->Btn_Save, Qt::LeftButton);
    QCOMPARE(form_->editor().document().MsgList[1], Big5("後來了"));

    // An unsaved edit: cancelled, the mode and the text stay; saved, it is saved in the
    // mode it was typed in, then shown in the table mode.
    QTest::sendKeyEvent(QTest::Click, form_->Memo_Msg, Qt::Key_unknown, QStringLiteral("着"),
                        Qt::NoModifier);
    SeenBox cancel;
    AnswerBox(cancel, QMessageBox::Cancel);
    form_->Reading1->trigger();
    QVERIFY(cancel.shown);
    QVERIFY(form_->Reading1->isChecked());
    QCOMPARE(Memo(), QStringLiteral("后着来了"));
    SeenBox keep;
    AnswerBox(keep, QMessageBox::Save);
    form_->Reading1->trigger();
    QVERIFY(keep.shown);
    QVERIFY(!form_->Reading1->isChecked());
    QCOMPARE(form_->editor().document().MsgList[1], Big5("後著來了"));
    QCOMPARE(Memo(), QStringLiteral("後著来了"));  // the table keeps what GBK holds
    QVERIFY(!ReadingSetting());

    SeenBox write;
    AnswerBox(write, QMessageBox::Discard);
    QVERIFY(form_->close());
    ShowNewForm();
    QVERIFY(!form_->Reading1->isChecked());
    form_->OpenFile(Q(path));
    ClickRow(0);
    QCOMPARE(Memo().left(6), QStringLiteral("??路??例"));
    form_->Reading1->trigger();
    QCOMPARE(Memo(), QStringLiteral("网路范例胜利‧﹏"));
    QVERIFY(ReadingSetting());
  }

  // Without the reading data the window works in the table mode and says why.
  void missingReadingDataFallsBackToTheTableMode() {
    form_ = std::make_unique<TForm_Msg>(nullptr, [] {
      ReadingData none;
      none.failure = QStringLiteral("找不到阅读模式的数据");
      return none;
    });
    form_->show();
    QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
    QTRY_VERIFY(!form_->Reading1->isEnabled());  // loaded once the window is up
    QVERIFY(!form_->Reading1->isChecked());
    QVERIFY(form_->FullDisplay1->isEnabled());
    QCOMPARE(form_->Reading1->toolTip(), QStringLiteral("找不到阅读模式的数据"));
    QVERIFY(form_->windowTitle().contains(QStringLiteral("阅读模式无法使用，改用码表模式")));
    const std::string path = Make("t.msg", msgtest::StoredFile({kSheng + "a"}));
    form_->OpenFile(Q(path));
    ClickRow(0);
    QCOMPARE(Memo(), QStringLiteral("??a"));
    form_->Memo_Msg->moveCursor(QTextCursor::End);
    QTest::keyClicks(form_->Memo_Msg, QStringLiteral("b"));
    QTest::mouseClick(form_->Btn_Save, Qt::LeftButton);
    QCOMPARE(form_->editor().document().MsgList[0], kSheng + "ab");
    QVERIFY(ReadingSetting());  // the choice stays for a run that has the data
  }

  void closingAsksAboutUnwrittenEdits() {
    const std::string path = Make("s.msg", msgtest::StoredFile({"zero"}));
    const Bytes original = msgtest::ReadFile(path);
    LoadThroughDialog(path);
    ClickRow(0);
    QTest::keyClicks(form_->Memo_Msg, QStringLiteral("A"));
    QTest::mouseClick(form_->Btn_Save, Qt::LeftButton);

    SeenBox cancel;
    AnswerBox(cancel, QMessageBox::Cancel);
    QTest::mouseClick(form_->Btn_Exit, Qt::LeftButton);
    QVERIFY(cancel.shown);
    QVERIFY(form_->isVisible());

    SeenBox drop;
    AnswerBox(drop, QMessageBox::Discard);
    QVERIFY(form_->close());  // the close box goes the same way
    QVERIFY(drop.shown);
    QVERIFY(!form_->isVisible());
    QVERIFY(form_->editor().document().MsgList.empty());  // FormClose released the document
    QCOMPARE(msgtest::ReadFile(path), original);
  }

  void closingCanWriteFirst() {
    const std::string path = Make("s.msg", msgtest::StoredFile({"zero"}));
    LoadThroughDialog(path);
    ClickRow(0);
    QTest::keyClicks(form_->Memo_Msg, QStringLiteral("A"));
    SeenBox saveMemo, write;
    AnswerBox(saveMemo, QMessageBox::Save);
    AnswerBox(write, QMessageBox::Save);
    form_->N5->trigger();  // 退出(&X): first the memo, then the file
    QVERIFY(saveMemo.shown);
    QVERIFY(write.shown);
    QVERIFY(!form_->isVisible());
    msg::MsgDocument doc;
    doc.LoadMsgFile(path);
    QCOMPARE(doc.MsgList, (std::vector<std::string>{"Azero"}));
  }

  // The title says which message the memo holds, of how many, whether it holds an edit
  // not yet saved, that a Save was done, and that a file is compressed, whose list its
  // tooltip says is empty until 解压.
  void titleSaysWhatTheWindowHolds() {
    const std::string path = Make("p.msg", msgtest::CompressedFile({"zero", "one", "two"}));
    form_->OpenFile(Q(path));
    QCOMPARE(form_->windowTitle(), QStringLiteral("p.msg[*] - 已压缩 - Msg文件编辑器"));
    QVERIFY(form_->ListBox_Msg->toolTip().contains(QStringLiteral("解压")));
    SeenBox extracted;
    AnswerBox(extracted);
    QTest::mouseClick(form_->Btn_Extract, Qt::LeftButton);
    QVERIFY(form_->ListBox_Msg->toolTip().isEmpty());
    QVERIFY2(!form_->windowTitle().contains(QStringLiteral("已压缩")),
             qPrintable(form_->windowTitle()));

    ClickRow(2);
    QCOMPARE(form_->windowTitle(), QStringLiteral("p.msg[*] - 消息 2/3 - Msg文件编辑器"));
    QTest::keyClicks(form_->Memo_Msg, QStringLiteral("A"));
    QCOMPARE(form_->windowTitle(), QStringLiteral("p.msg[*] - 消息 2/3（未保存） - Msg文件编辑器"));
    QTest::keyClick(form_->Memo_Msg, Qt::Key_Backspace);  // typed back: as shown again
    QCOMPARE(Memo(), QStringLiteral("two"));
    QCOMPARE(form_->windowTitle(), QStringLiteral("p.msg[*] - 消息 2/3 - Msg文件编辑器"));
    QTest::keyClicks(form_->Memo_Msg, QStringLiteral("B"));
    QTest::mouseClick(form_->Btn_Save, Qt::LeftButton);
    QCOMPARE(form_->windowTitle(),
             QStringLiteral("p.msg[*] - 消息 2/3 - 已保存消息 2 - Msg文件编辑器"));
    QVERIFY(form_->isWindowModified());
  }

  // A message longer than the memo, which has no scroll bars, says in the title and
  // in the memo's tooltip that more lies below, until the end is in view.
  void longMessageSaysItGoesOn() {
    std::string lines;
    for (int k = 0; k < 60; ++k) lines += "line " + std::to_string(k) + "\n";
    form_->OpenFile(Q(Make("s.msg", msgtest::StoredFile({"short", lines}))));
    const QString more = QStringLiteral("未完");
    ClickRow(0);
    QVERIFY(!form_->windowTitle().contains(more));
    ClickRow(1);
    QTRY_VERIFY2(form_->windowTitle().contains(more), qPrintable(form_->windowTitle()));
    QVERIFY(!form_->Memo_Msg->toolTip().isEmpty());
    form_->Memo_Msg->setFocus();
    QTest::keyClick(form_->Memo_Msg, Qt::Key_End, Qt::ControlModifier);
    QTRY_VERIFY2(!form_->windowTitle().contains(more), qPrintable(form_->windowTitle()));
    QVERIFY(form_->Memo_Msg->toolTip().isEmpty());
  }

  // 撤销保存 takes back the shown message's last Save, 还原此消息 all of them; the
  // number is bold until the message holds the file's text again.
  void undoSaveAndRevertFromTheMenu() {
    form_->OpenFile(Q(Make("s.msg", msgtest::StoredFile({"zero", "one"}))));
    ClickRow(1);
    QVERIFY(!form_->N17->isEnabled() && !form_->N18->isEnabled());
    for (const QString& typed : {QStringLiteral("A"), QStringLiteral("B")}) {
      QTest::keyClicks(form_->Memo_Msg, typed);
      QTest::mouseClick(form_->Btn_Save, Qt::LeftButton);
    }
    QCOMPARE(form_->editor().document().MsgList[1], std::string("ABone"));
    QVERIFY(form_->N17->isEnabled());
    form_->N17->trigger();
    QCOMPARE(Memo(), QStringLiteral("Aone"));
    QVERIFY(form_->editor().IsUnwritten(1));
    QVERIFY(form_->windowTitle().contains(QStringLiteral("已撤销消息 1 的保存")));

    QTest::keyClicks(form_->Memo_Msg, QStringLiteral("C"));  // unsaved: asked about first
    SeenBox drop;
    AnswerBox(drop, QMessageBox::Discard);
    form_->N18->trigger();
    QVERIFY(drop.shown);
    QCOMPARE(Memo(), QStringLiteral("one"));
    QCOMPARE(form_->editor().document().MsgList[1], std::string("one"));
    QVERIFY(!form_->editor().IsUnwritten(1));
    QVERIFY(!form_->isWindowModified());
    QVERIFY(!form_->N17->isEnabled() && !form_->N18->isEnabled());
  }

  // ".bak" keeps the file as it was opened however often it is written, a Write with
  // nothing to change leaves the file alone, and both say so in the title, not in a box.
  void writesKeepTheBackupOfTheOpenedFile() {
    const std::string path = Make("s.msg", msgtest::StoredFile({"zero", "one"}));
    const Bytes original = msgtest::ReadFile(path);
    form_->OpenFile(Q(path));
    for (const int row : {0, 1}) {
      ClickRow(row);
      QTest::keyClicks(form_->Memo_Msg, QStringLiteral("A"));
      QTest::mouseClick(form_->Btn_Save, Qt::LeftButton);
      QTest::mouseClick(form_->Btn_Write, Qt::LeftButton);
      QVERIFY2(form_->windowTitle().contains(QStringLiteral("已写入")),
               qPrintable(form_->windowTitle()));
      QCOMPARE(msgtest::ReadFile(path + ".bak"), original);
    }
    const Bytes twice = msgtest::ReadFile(path);
    msg::MsgDocument doc;
    doc.LoadMsgFile(path);
    QCOMPARE(doc.MsgList, (std::vector<std::string>{"Azero", "Aone"}));

    const auto time = std::filesystem::last_write_time(path);
    std::filesystem::remove(path + ".bak");
    QTest::mouseClick(form_->Btn_Write, Qt::LeftButton);
    QVERIFY2(form_->windowTitle().contains(QStringLiteral("没有要写入的修改")),
             qPrintable(form_->windowTitle()));
    QCOMPARE(std::filesystem::last_write_time(path), time);
    QCOMPARE(msgtest::ReadFile(path), twice);
    QVERIFY(!std::filesystem::exists(path + ".bak"));
    QTRY_COMPARE_WITH_TIMEOUT(form_->windowTitle(),
                              QStringLiteral("s.msg[*] - 消息 1/2 - Msg文件编辑器"), 6000);
  }

  // Write as, from the menu or from the box of a Write that failed (also while
  // closing): the messages go to a file the user names, which the window edits from
  // then on; the failure names the system's reason.
  void writeAsKeepsTheEditsElsewhere() {
    const std::string path = Make("s.msg", msgtest::StoredFile({"zero", "one"}));
    const Bytes original = msgtest::ReadFile(path);
    form_->OpenFile(Q(path));
    ClickRow(1);
    QTest::keyClicks(form_->Memo_Msg, QStringLiteral("A"));
    const std::string copy = dir_->File("copy.msg");
    SeenBox saveMemo;
    AnswerBox(saveMemo, QMessageBox::Save);
    AnswerOpenDialog(Q(copy));
    form_->N14->trigger();
    QVERIFY(saveMemo.shown);
    QCOMPARE(msgtest::ReadFile(path), original);
    QCOMPARE(form_->editor().document().FileName, copy);
    QCOMPARE(form_->windowTitle(),
             QStringLiteral("copy.msg[*] - 消息 1/2 - 已另存为 copy.msg - Msg文件编辑器"));
    QVERIFY(!form_->isWindowModified());
    QCOMPARE(form_->ListBox_Msg->currentIndex().row(), 1);
    QCOMPARE(Memo(), QStringLiteral("Aone"));

    QTest::keyClicks(form_->Memo_Msg, QStringLiteral("B"));
    QTest::mouseClick(form_->Btn_Save, Qt::LeftButton);
    std::filesystem::remove(copy);
    SeenBox failed;
    AnswerBox(failed, QMessageBox::Ok);
    QTest::mouseClick(form_->Btn_Write, Qt::LeftButton);
    QCOMPARE(failed.text, Q("无法写入文件 " + copy + "：" + msg::SystemErrorText(ENOENT)));
    QCOMPARE(failed.buttons, 2);
    QVERIFY(form_->isWindowModified());

    const std::string rescued = dir_->File("rescued.msg");
    SeenBox write;
    AnswerBox(write, QMessageBox::Save);
    msgtest::WhenModal([](QWidget* w) {
      auto* box = qobject_cast<QMessageBox*>(w);
      for (QAbstractButton* b : box != nullptr ? box->buttons() : QList<QAbstractButton*>()) {
        if (b->text() == QStringLiteral("另存为(&A)...")) b->click();
      }
      if (w->isVisible()) w->close();
    });
    AnswerOpenDialog(Q(rescued));
    QVERIFY(form_->close());
    QVERIFY(write.shown);
    msg::MsgDocument doc;
    doc.LoadMsgFile(rescued);
    QCOMPARE(doc.MsgList, (std::vector<std::string>{"zero", "BAone"}));
  }

  // A file that something else rewrote after the load is never overwritten without a
  // word: Write asks, and cancel, overwrite and reload each do what they say.
  void changedFileAsksBeforeWriting() {
    const std::string path = Make("s.msg", msgtest::StoredFile({"zero", "one"}));
    LoadThroughDialog(path);
    ClickRow(0);
    QTest::keyClicks(form_->Memo_Msg, QStringLiteral("A"));
    QTest::mouseClick(form_->Btn_Save, Qt::LeftButton);
    const Bytes theirs = msgtest::StoredFile({"theirs", "one", "two"});
    msgtest::WriteFile(path, theirs);

    SeenBox cancel;
    AnswerBox(cancel, QMessageBox::Cancel);
    QTest::mouseClick(form_->Btn_Write, Qt::LeftButton);
    QVERIFY(cancel.shown);
    QVERIFY(cancel.text.contains(Q(path)));
    QCOMPARE(msgtest::ReadFile(path), theirs);
    QVERIFY(form_->isWindowModified());

    SeenBox overwrite;
    AnswerBox(overwrite, QMessageBox::Save);
    QTest::mouseClick(form_->Btn_Write, Qt::LeftButton);
    QVERIFY(overwrite.shown);
    QVERIFY(!form_->isWindowModified());
    msg::MsgDocument written;
    written.LoadMsgFile(path);
    QCOMPARE(written.MsgList, (std::vector<std::string>{"Azero", "one"}));

    msgtest::WriteFile(path, theirs);
    ClickRow(1);
    QTest::keyClicks(form_->Memo_Msg, QStringLiteral("B"));
    QTest::mouseClick(form_->Btn_Save, Qt::LeftButton);
    SeenBox reload;
    AnswerBox(reload, QMessageBox::Open);
    QTest::mouseClick(form_->Btn_Write, Qt::LeftButton);
    QVERIFY(reload.shown);
    QCOMPARE(Rows(), 3);
    QCOMPARE(form_->editor().document().MsgList[0], std::string("theirs"));
    QVERIFY(!form_->isWindowModified());
    QCOMPARE(msgtest::ReadFile(path), theirs);
  }

  void droppedFileIsLoaded() {
    const std::string path = Make("dropped.msg", msgtest::StoredFile({"a", "b"}));
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(Q(path))});
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(form_.get(), &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(form_.get(), &drop);
    QTRY_COMPARE(Rows(), 2);
    QCOMPARE(form_->windowTitle(), QStringLiteral("dropped.msg[*] - Msg文件编辑器"));
  }

  // A drop is taken as a copy (or a link), never as a move, which a source may honour by
  // deleting the file; several files are refused with a word, on the window and on
  // the memo alike.
  void dropsNeverMoveAndOpenOneFile() {
    const std::string path = Make("dropped.msg", msgtest::StoredFile({"a", "b"}));
    QMimeData one;
    one.setUrls({QUrl::fromLocalFile(Q(path))});
    struct Case {
      Qt::DropActions offered;
      bool accepted;
      Qt::DropAction taken;
    };
    const Case cases[] = {
        {Qt::CopyAction | Qt::MoveAction, true, Qt::CopyAction},
        {Qt::MoveAction | Qt::LinkAction, true, Qt::LinkAction},
        {Qt::MoveAction, false, Qt::IgnoreAction},
    };
    for (const bool onMemo : {false, true}) {
      for (const Case& c : cases) {
        ShowNewForm();
        QWidget* target = onMemo ? form_->Memo_Msg->viewport() : form_.get();
        // Shift asks for a move where the source allows one.
        QDragEnterEvent enter(QPoint(10, 10), c.offered, &one, Qt::LeftButton, Qt::ShiftModifier);
        QApplication::sendEvent(target, &enter);
        QCOMPARE(enter.isAccepted(), c.accepted);
        if (c.accepted) QCOMPARE(enter.dropAction(), c.taken);
        QDropEvent drop(QPointF(10, 10), c.offered, &one, Qt::LeftButton, Qt::ShiftModifier);
        QApplication::sendEvent(target, &drop);
        QCOMPARE(drop.isAccepted(), c.accepted);
        if (c.accepted) QCOMPARE(drop.dropAction(), c.taken);
        QTRY_COMPARE(Rows(), c.accepted ? 2 : 0);
      }

      QMimeData two;
      two.setUrls({QUrl::fromLocalFile(Q(path)), QUrl::fromLocalFile(Q(dir_->File("other.msg")))});
      ShowNewForm();
      QWidget* target = onMemo ? form_->Memo_Msg->viewport() : form_.get();
      QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &two, Qt::LeftButton, Qt::NoModifier);
      QApplication::sendEvent(target, &enter);
      QVERIFY(enter.isAccepted());
      SeenBox onlyOne;
      AnswerBox(onlyOne);
      QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &two, Qt::LeftButton, Qt::NoModifier);
      QApplication::sendEvent(target, &drop);
      QTRY_VERIFY(onlyOne.shown);
      QVERIFY2(onlyOne.text.contains(QStringLiteral("只能打开一个文件")), qPrintable(onlyOne.text));
      QCOMPARE(Rows(), 0);
      QVERIFY(Memo().isEmpty());
    }
  }

  void writeAsksAboutAnUnkeptMemoEdit() {
    const std::string path = Make("s.msg", msgtest::StoredFile({"zero", "one"}));
    const Bytes original = msgtest::ReadFile(path);
    auto written = [&] {
      msg::MsgDocument doc;
      doc.LoadMsgFile(path);
      return doc.MsgList;
    };
    LoadThroughDialog(path);
    ClickRow(0);
    QTest::keyClicks(form_->Memo_Msg, QStringLiteral("A"));

    SeenBox cancel;
    AnswerBox(cancel, QMessageBox::Cancel);
    QTest::mouseClick(form_->Btn_Write, Qt::LeftButton);
    QVERIFY(cancel.shown);
    QCOMPARE(msgtest::ReadFile(path), original);
    QVERIFY(!std::filesystem::exists(path + ".bak"));
    QCOMPARE(Memo(), QStringLiteral("Azero"));

    SeenBox drop;
    AnswerBox(drop, QMessageBox::Discard);
    form_->N6->trigger();  // 写入(&W) goes the same way
    QVERIFY(drop.shown);
    QCOMPARE(written(), (std::vector<std::string>{"zero", "one"}));
    QCOMPARE(Memo(), QStringLiteral("zero"));  // the memo shows what was written

    QTest::keyClicks(form_->Memo_Msg, QStringLiteral("B"));
    SeenBox keep;
    AnswerBox(keep, QMessageBox::Save);
    QTest::mouseClick(form_->Btn_Write, Qt::LeftButton);
    QVERIFY(keep.shown);
    QCOMPARE(written(), (std::vector<std::string>{"Bzero", "one"}));
    QVERIFY(!form_->isWindowModified());
  }

  // A file dragged from a file manager carries its URL as text too; the memo must not
  // paste it, and the file opens as anywhere else on the window, asking first.
  void fileDroppedOnTheMemoOpensIt() {
    LoadThroughDialog(Make("first.msg", msgtest::StoredFile({"zero"})));
    ClickRow(0);
    QTest::keyClicks(form_->Memo_Msg, QStringLiteral("A"));
    const std::string path = Make("dropped.msg", msgtest::StoredFile({"a", "b"}));
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(Q(path))});
    mime.setText(QUrl::fromLocalFile(Q(path)).toString());
    QWidget* memo = form_->Memo_Msg->viewport();
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(memo, &enter);
    QVERIFY(enter.isAccepted());
    SeenBox question;
    AnswerBox(question, QMessageBox::Discard);
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(memo, &drop);
    QTRY_COMPARE(Rows(), 2);
    QVERIFY(question.shown);
    QCOMPARE(Memo(), QStringLiteral("Azero"));
    QCOMPARE(form_->windowTitle(), QStringLiteral("dropped.msg[*] - Msg文件编辑器"));

    // Dropped text is still the memo's.
    QMimeData text;
    text.setText(QStringLiteral("dropped words"));
    QDragEnterEvent enterText(QPoint(10, 10), Qt::CopyAction, &text, Qt::LeftButton,
                              Qt::NoModifier);
    QApplication::sendEvent(memo, &enterText);
    QDropEvent dropText(QPointF(10, 10), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(memo, &dropText);
    QVERIFY2(Memo().contains(QStringLiteral("dropped words")), qPrintable(Memo()));
  }

  // Type a path, let the completion list open, confirm: nothing of the dialog stays.
  void openDialogLeavesNothingOnScreen() {
    const std::string path = Make("alpha.msg", msgtest::StoredFile({"a"}));
    Make("alpha2.msg", msgtest::StoredFile({"b"}));
    bool listShown = false;
    msgtest::WhenModal([&](QWidget* w) {
      auto* dialog = qobject_cast<QFileDialog*>(w);
      auto* name = dialog ? dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")) : nullptr;
      if (name == nullptr || name->completer() == nullptr) {
        w->close();
        return;
      }
      name->setFocus();
      QTest::keyClicks(name, Q(dir_->File("al")));
      for (int waited = 0; waited < 10000 && !listShown; waited += 20) {
        QTest::qWait(20);
        listShown = name->completer()->popup()->isVisible();
      }
      // The dialog may still be reading the folder and refuse at first.
      for (int tries = 0; tries < 100 && dialog->isVisible(); ++tries) {
        name->setText(Q(path));
        static_cast<QDialog*>(dialog)->accept();
        if (dialog->isVisible()) QTest::qWait(20);
      }
      if (dialog->isVisible()) dialog->reject();
    });
    QTest::mouseClick(form_->Btn_Load, Qt::LeftButton);
    QVERIFY(listShown);
    QCOMPARE(Rows(), 1);
    QTest::qWait(50);
    for (QWidget* w : QApplication::topLevelWidgets()) {
      QVERIFY2(w == form_.get() || !w->isVisible(), w->metaObject()->className());
    }
  }

  void messageBoxIsCentredOnTheScreen() {
    QPoint boxCentre, screenCentre;
    msgtest::WhenModal([&](QWidget* w) {
      boxCentre = w->frameGeometry().center();
      screenCentre = w->screen()->availableGeometry().center();
      w->close();
    });
    form_->N3->trigger();  // Extract before any load: "无法写入文件"
    QVERIFY(!screenCentre.isNull());
    QVERIFY2((boxCentre - screenCentre).manhattanLength() <= 2,
             qPrintable(QStringLiteral("box centre %1,%2, screen centre %3,%4")
                            .arg(boxCentre.x())
                            .arg(boxCentre.y())
                            .arg(screenCentre.x())
                            .arg(screenCentre.y())));
  }

  void screenshotForPeople() {
    LoadThroughDialog(
        Make("sample.msg", msgtest::StoredFile(msgtest::SampleText(5).Messages(40, 300))));
    ClickRow(3);
    const QString out = QStringLiteral(MSG_BINARY_DIR "/screenshots/main_window.png");
    QDir().mkpath(QFileInfo(out).path());
    QVERIFY(form_->grab().save(out));
  }
};

QTEST_MAIN(MainFormTest)
#include "MainFormTest.moc"
