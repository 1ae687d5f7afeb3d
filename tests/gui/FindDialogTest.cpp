// Finding and going to messages through the window's real widgets: the find dialog's
// hits and how one is chosen, find-next going round the list, go-to by number, each of
// them asking about an unsaved memo edit before the selection moves, the number list's
// bold marks for messages saved but not yet written, the other forms of a character
// found unless the match is exact, and typing that searches once it pauses.
#include <QCheckBox>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTreeView>
#include <QtTest>

#include "gui/ModalAnswer.h"
#include "gui/PrivateSettings.h"
#include "gui/WindowTestBase.h"
#include "msgcore/edit/ShownMessage.h"
#include "msgcore/text/Jislib.h"
#include "msgcore/text/ReadingConversion.h"
#include "msgedit/FindDialog.h"
#include "msgedit/main_form.h"
#include "support/MsgFixtures.h"
#include "support/SampleText.h"

using msgtest::AnswerBox;
using msgtest::SeenBox;
using msgtest::WhenModal;

namespace {

const std::string kFa = "\xB5\x6F";  // 發, shown as 发

const std::vector<std::string> kMessages = {"The north gate", kFa + "\r\nopen the GATE now",
                                            "nothing here", "gate three", "last"};

// What the find dialog showed: its hits as "number|preview" and its status line.
struct SeenFind {
  bool shown = false;
  QString title;
  QStringList hits;
  QString status;
  QString query;  // the text it opened with
};

// Types `text` into `widget` key by key; a character beyond ASCII comes as the text of
// a key event, as an input method gives it.
void TypeInto(QWidget* widget, const QString& text) {
  for (const QChar c : text) {
    if (c.unicode() < 0x80) {
      QTest::keyClicks(widget, QString(c));
    } else {
      QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
  }
}

// Answers the find dialog: types `query` over its text (unless empty), records what it
// lists, then runs `choose` on it.
void AnswerFind(SeenFind& seen, const QString& query, std::function<void(FindDialog*)> choose) {
  WhenModal([&seen, query, choose](QWidget* w) {
    auto* dialog = qobject_cast<FindDialog*>(w);
    if (dialog == nullptr) {
      w->close();
      return;
    }
    seen.shown = true;
    seen.title = dialog->windowTitle();
    seen.query = dialog->QueryEdit->text();
    if (!query.isEmpty()) TypeInto(dialog->QueryEdit, query);  // types over the selection
    // The hits come from the search's own thread once the typing pauses.
    QVERIFY(QTest::qWaitFor([dialog] { return !dialog->Searching(); }, 10000));
    const QAbstractItemModel* hits = dialog->HitList->model();
    seen.hits.clear();
    for (int r = 0; r < hits->rowCount(); ++r) {
      seen.hits << hits->index(r, 0).data().toString() + QLatin1Char('|') +
                       hits->index(r, 1).data().toString();
    }
    seen.status = dialog->Status->text();
    choose(dialog);
  });
}

void PressEnter(FindDialog* dialog) { QTest::keyClick(dialog->QueryEdit, Qt::Key_Return); }
void Close(FindDialog* dialog) { dialog->reject(); }

// Answers the go-to dialog with `number`, or cancels it when `number` is negative.
void AnswerGoTo(int number, QString* label = nullptr, int* maximum = nullptr) {
  WhenModal([number, label, maximum](QWidget* w) {
    auto* dialog = qobject_cast<QInputDialog*>(w);
    auto* spin = w->findChild<QSpinBox*>();
    if (dialog == nullptr || spin == nullptr) {
      w->close();
      return;
    }
    if (label != nullptr) *label = dialog->labelText();
    if (maximum != nullptr) *maximum = spin->maximum();
    if (number < 0) {
      dialog->reject();
      return;
    }
    spin->selectAll();
    QTest::keyClicks(spin, QString::number(number));
    QTest::keyClick(spin, Qt::Key_Return);
  });
}

}  // namespace

class FindDialogTest : public msgtest::WindowTestBase {
  Q_OBJECT

 private:
  std::unique_ptr<msgtest::PrivateSettings> settings_;

  std::string Load(const std::vector<std::string>& texts) { return OpenStored("find.msg", texts); }
  int Selected() const {
    const QModelIndexList selected = form_->ListBox_Msg->selectionModel()->selectedIndexes();
    return selected.isEmpty() ? -1 : selected.first().row();
  }
  void Type(const QString& text) {
    form_->Memo_Msg->moveCursor(QTextCursor::Start);
    QTest::keyClicks(form_->Memo_Msg, text);
  }
  // The row as the window last painted it on the screen, so that a mark that changed
  // without a repaint shows as unchanged.
  QImage RowOnScreen(int row) const {
    QCoreApplication::processEvents();
    const QRect rect = form_->ListBox_Msg->visualRect(Row(row));
    const QPoint at = form_->ListBox_Msg->viewport()->mapTo(form_.get(), rect.topLeft());
    return form_->screen()
        ->grabWindow(form_->winId(), at.x(), at.y(), rect.width(), rect.height())
        .toImage();
  }
  static bool HasText(const QImage& image) {
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x)
        if (qGray(image.pixel(x, y)) < 128) return true;
    return false;
  }
  void Activate() {
    form_->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(form_.get()));
  }

 private slots:
  void initTestCase() {
    settings_ = std::make_unique<msgtest::PrivateSettings>();
    msg::TJisTable tables;
  }

  void init() {
    dir_ = std::make_unique<msgtest::TempDir>();
    ShowWindow();
  }

  void cleanup() { CloseWindow(); }

  void findMenuHasItsCommandsAndKeys() {
    QCOMPARE(form_->MainMenu1->actions().at(3), form_->N9->menuAction());  // after 帮助
    QCOMPARE(form_->N9->title(), QStringLiteral("编辑(&E)"));
    // Finding first, replacing beside it; what was added since comes after them.
    QCOMPARE(form_->N9->actions(), (QList<QAction*>{form_->N10, form_->N11, form_->N19, form_->N12,
                                                    form_->N16, form_->N17, form_->N18}));
    QCOMPARE(form_->N10->text(), QStringLiteral("查找(&F)..."));
    QCOMPARE(form_->N11->text(), QStringLiteral("查找下一个(&N)"));
    QCOMPARE(form_->N12->text(), QStringLiteral("转到(&G)..."));
    QCOMPARE(form_->N10->shortcut(), QKeySequence(QStringLiteral("Ctrl+F")));
    QCOMPARE(form_->N11->shortcut(), QKeySequence(QStringLiteral("F3")));
    QCOMPARE(form_->N12->shortcut(), QKeySequence(QStringLiteral("Ctrl+G")));

    // Alt+E opens the menu; G there runs go-to, which has nothing to go to yet.
    Activate();
    SeenBox empty;
    AnswerBox(empty);
    QTest::keyClick(form_.get(), Qt::Key_E, Qt::AltModifier);
    QTRY_VERIFY(form_->N9->isVisible());
    QTest::keyClick(form_->N9, Qt::Key_G);
    QTRY_VERIFY(empty.shown);
    QCOMPARE(empty.text, QStringLiteral("列表中没有消息"));
  }

  void findListsHitsAndEnterGoesToTheChosenOne() {
    Load(kMessages);
    Activate();
    SeenFind seen;
    AnswerFind(seen, QStringLiteral("gate"), [](FindDialog* dialog) {
      QTest::keyClick(dialog->QueryEdit, Qt::Key_Down);  // the arrows move through the hits
      PressEnter(dialog);
    });
    QTest::keyClick(form_.get(), Qt::Key_F, Qt::ControlModifier);
    QTRY_VERIFY(seen.shown);
    QCOMPARE(seen.title, QStringLiteral("查找"));
    QCOMPARE(seen.hits,
             (QStringList{QStringLiteral("0|The north gate"), QStringLiteral("1|open the GATE now"),
                          QStringLiteral("3|gate three")}));
    QCOMPARE(seen.status, QStringLiteral("3 条消息含有“gate”"));
    QCOMPARE(Selected(), 1);
    QCOMPARE(Memo(), QStringLiteral("发\nopen the GATE now"));
    QCOMPARE(form_->Memo_Msg->textCursor().selectedText(), QStringLiteral("GATE"));

    // The text stays for the next search; one that holds nothing lists nothing, and
    // Enter then chooses nothing.
    SeenFind none;
    AnswerFind(none, QStringLiteral("发发"), [](FindDialog* dialog) {
      PressEnter(dialog);
      if (dialog->isVisible()) dialog->reject();
    });
    form_->N10->trigger();
    QCOMPARE(none.query, QStringLiteral("gate"));
    QVERIFY(none.hits.isEmpty());
    QCOMPARE(none.status, QStringLiteral("没有消息含有“发发”"));
    QCOMPARE(Selected(), 1);
  }

  void choosingAHitAsksAboutTheUnsavedMemoFirst() {
    Load(kMessages);
    ClickRow(2);
    Type(QStringLiteral("X"));

    // A double click on a hit; the question about the memo is cancelled.
    SeenFind seen;
    SeenBox cancel;
    AnswerFind(seen, QStringLiteral("three"), [](FindDialog* dialog) {
      const QRect hit = dialog->HitList->visualRect(dialog->HitList->model()->index(0, 1));
      // A double click as the system delivers it: a click, then the double click.
      QWidget* view = dialog->HitList->viewport();
      QTest::mouseClick(view, Qt::LeftButton, {}, hit.center());
      QTest::mouseDClick(view, Qt::LeftButton, {}, hit.center());
      if (dialog->isVisible()) dialog->reject();
    });
    AnswerBox(cancel, QMessageBox::Cancel);
    form_->N10->trigger();
    QVERIFY(cancel.shown);
    QCOMPARE(cancel.text, QStringLiteral("消息 2 的修改还没有保存。要保存吗？"));
    QCOMPARE(Selected(), 2);
    QCOMPARE(Memo(), QStringLiteral("Xnothing here"));

    // Again, keeping the edit this time: it goes to its own message.
    SeenFind again;
    SeenBox keep;
    AnswerFind(again, QString(), PressEnter);
    AnswerBox(keep, QMessageBox::Save);
    form_->N10->trigger();
    QCOMPARE(again.query, QStringLiteral("three"));
    QVERIFY(keep.shown);
    QCOMPARE(Selected(), 3);
    QCOMPARE(Memo(), QStringLiteral("gate three"));
    QCOMPARE(form_->editor().document().MsgList[2], std::string("Xnothing here"));
  }

  void findNextGoesRoundTheList() {
    Load(kMessages);
    Activate();
    // Nothing to find yet: F3 opens the find dialog.
    SeenFind first;
    AnswerFind(first, QString(), Close);
    QTest::keyClick(form_.get(), Qt::Key_F3);
    QTRY_VERIFY(first.shown);
    QCOMPARE(Selected(), -1);

    SeenFind find;
    AnswerFind(find, QStringLiteral("gate"), PressEnter);
    form_->N10->trigger();
    QCOMPARE(Selected(), 0);
    QList<int> visited;
    for (int i = 0; i < 3; ++i) {
      form_->N11->trigger();
      visited << Selected();
    }
    QCOMPARE(visited, (QList<int>{1, 3, 0}));

    // A saved edit is found; an unsaved one is asked about before F3 moves on.
    ClickRow(4);
    Type(QStringLiteral("Gate "));
    QTest::mouseClick(form_->Btn_Save, Qt::LeftButton);
    ClickRow(2);
    Type(QStringLiteral("gate"));
    SeenBox cancel;
    AnswerBox(cancel, QMessageBox::Cancel);
    form_->N11->trigger();
    QVERIFY(cancel.shown);
    QCOMPARE(Selected(), 2);
    SeenBox drop;
    AnswerBox(drop, QMessageBox::Discard);
    form_->N11->trigger();
    QCOMPARE(Selected(), 3);
    form_->N11->trigger();
    QCOMPARE(Selected(), 4);
    QCOMPARE(Memo(), QStringLiteral("Gate last"));
    QCOMPARE(form_->editor().document().MsgList[2], std::string("nothing here"));

    // A text that no message holds: said, and the selection stays.
    SeenFind absent;
    AnswerFind(absent, QStringLiteral("absent"), Close);
    form_->N10->trigger();
    SeenBox notFound;
    AnswerBox(notFound);
    form_->N11->trigger();
    QCOMPARE(notFound.text, QStringLiteral("没有消息含有“absent”"));
    QCOMPARE(Selected(), 4);
  }

  void goToSelectsTheNumberedMessage() {
    Load(kMessages);
    Activate();
    QString label;
    int maximum = 0;
    AnswerGoTo(4, &label, &maximum);
    QTest::keyClick(form_.get(), Qt::Key_G, Qt::ControlModifier);
    QTRY_COMPARE(Selected(), 4);
    QCOMPARE(label, QStringLiteral("消息号（0–4）："));
    QCOMPARE(maximum, 4);
    QCOMPARE(Memo(), QStringLiteral("last"));

    AnswerGoTo(-1);  // cancelled
    form_->N12->trigger();
    QCOMPARE(Selected(), 4);

    Type(QStringLiteral("Y"));
    SeenBox drop;
    AnswerGoTo(0);
    AnswerBox(drop, QMessageBox::Discard);
    form_->N12->trigger();
    QVERIFY(drop.shown);
    QCOMPARE(Selected(), 0);
    QCOMPARE(Memo(), QStringLiteral("The north gate"));
    QCOMPARE(form_->editor().document().MsgList[4], std::string("last"));
  }

  void savedMessagesAreBoldUntilWrite() {
    Load(kMessages);
    QImage plain;
    QTRY_VERIFY(HasText(plain = RowOnScreen(1)));  // once the new list is painted
    ClickRow(1);
    Type(QStringLiteral("A"));
    QTest::mouseClick(form_->Btn_Save, Qt::LeftButton);
    ClickRow(2);
    QTest::mouseClick(form_->Btn_Save, Qt::LeftButton);  // unchanged: nothing to write
    ClickRow(3);
    Type(QStringLiteral("B"));
    SeenBox keep;
    AnswerBox(keep, QMessageBox::Save);
    ClickRow(4);  // kept through the question
    QCOMPARE(BoldRows(), (QList<int>{1, 3}));
    QTRY_VERIFY(RowOnScreen(1) != plain);  // drawn bold, not only marked

    const QString out = QStringLiteral(MSG_BINARY_DIR "/screenshots/bold_rows.png");
    QDir().mkpath(QFileInfo(out).path());
    QVERIFY(form_->grab().save(out));

    QTest::mouseClick(form_->Btn_Write, Qt::LeftButton);
    QVERIFY(BoldRows().isEmpty());
    QTRY_COMPARE(RowOnScreen(1), plain);

    // A reload drops unwritten edits and their marks with them.
    ClickRow(0);
    Type(QStringLiteral("C"));
    QTest::mouseClick(form_->Btn_Save, Qt::LeftButton);
    QCOMPARE(BoldRows(), QList<int>{0});
    SeenBox drop;
    AnswerBox(drop, QMessageBox::Discard);
    form_->OpenFile(QString::fromStdString(dir_->File("find.msg")));
    QVERIFY(drop.shown);
    QVERIFY(BoldRows().isEmpty());
  }

  // 後 於 著 as the table shows them are found by 后 于 着 as a simplified input method
  // types them, in the table mode and the reading mode alike; 精确匹配 finds only what
  // was typed, and F3 follows the same choice.
  void findsTheOtherFormsUnlessExact() {
    if (!msg::ReadingConversion::Available()) QSKIP("this build has no reading mode");
    const std::string hou = "\xAB\xE1", yu = "\xA9\xF3";  // 後, 於
    Load({"a", hou + "x", yu + hou, "b"});
    form_->Reading1->trigger();  // the table mode
    SeenFind seen;
    AnswerFind(seen, QStringLiteral("后"), PressEnter);
    form_->N10->trigger();
    QCOMPARE(seen.hits, (QStringList{QStringLiteral("1|後x"), QStringLiteral("2|於後")}));
    QCOMPARE(Selected(), 1);
    QCOMPARE(form_->Memo_Msg->textCursor().selectedText(), QStringLiteral("後"));
    form_->N11->trigger();
    QCOMPARE(Selected(), 2);
    QCOMPARE(form_->Memo_Msg->textCursor().selectedText(), QStringLiteral("後"));

    SeenFind exact;
    AnswerFind(exact, QString(), [](FindDialog* dialog) {
      dialog->ExactMatch->click();  // searches again
      QVERIFY(QTest::qWaitFor([dialog] { return !dialog->Searching(); }, 10000));
      QVERIFY(dialog->HitList->model()->rowCount() == 0);
      QCOMPARE(dialog->Status->text(), QStringLiteral("没有消息含有“后”"));
      dialog->reject();
    });
    form_->N10->trigger();
    QVERIFY(exact.shown);
    SeenBox none;
    AnswerBox(none);
    form_->N11->trigger();
    QCOMPARE(none.text, QStringLiteral("没有消息含有“后”"));

    form_->Reading1->trigger();  // reading: 於後 shows as 于后, found by the traditional too
    auto* dialog = form_->findChild<FindDialog*>();
    QVERIFY(dialog != nullptr && dialog->ExactMatch->isChecked());  // kept from the last find
    dialog->ExactMatch->setChecked(false);
    SeenFind read;
    AnswerFind(read, QStringLiteral("於後"), PressEnter);
    form_->N10->trigger();
    QCOMPARE(read.hits, QStringList{QStringLiteral("2|于后")});
    QCOMPARE(Selected(), 2);
    QCOMPARE(form_->Memo_Msg->textCursor().selectedText(), QStringLiteral("于后"));
  }

  // Keystrokes in quick succession start one search, once they pause, and its hits
  // arrive from the search's thread; Enter before they come waits for them.
  void typingSearchesOnceItPauses() {
    std::vector<std::string> texts = msgtest::SampleText(8).Messages(20000, 120);
    texts[19999] = "needle in the last";
    texts[7] = "a Needle";
    Load(texts);
    int started = -1, finished = -1;
    QStringList hits;
    WhenModal([&](QWidget* w) {
      auto* dialog = qobject_cast<FindDialog*>(w);
      if (dialog == nullptr) {
        w->close();
        return;
      }
      QSignalSpy starts(dialog, &FindDialog::SearchStarted);
      QSignalSpy ends(dialog, &FindDialog::SearchFinished);
      QTest::keyClicks(dialog->QueryEdit, QStringLiteral("needle"));  // no pause between keys
      QCOMPARE(starts.count(), 0);  // nothing searched while typing
      QVERIFY(QTest::qWaitFor([dialog] { return !dialog->Searching(); }, 10000));
      started = static_cast<int>(starts.count());
      finished = static_cast<int>(ends.count());
      const QAbstractItemModel* model = dialog->HitList->model();
      for (int r = 0; r < model->rowCount(); ++r) hits << model->index(r, 1).data().toString();
      // Typed and chosen at once: Enter takes the hits of what is typed.
      QTest::keyClick(dialog->QueryEdit, Qt::Key_Backspace);
      QTest::keyClicks(dialog->QueryEdit, QStringLiteral("e in"));
      PressEnter(dialog);
    });
    form_->N10->trigger();
    QCOMPARE(started, 1);
    QCOMPARE(finished, 1);
    QCOMPARE(hits, (QStringList{QStringLiteral("a Needle"), QStringLiteral("needle in the last")}));
    QCOMPARE(Selected(), 19999);
  }

  void screenshotOfTheFindDialog() {
    Load(msgtest::SampleText(5).Messages(400, 300));
    msg::ConversionCache cache;
    const QString query =
        QString::fromStdString(msg::ShownMessage::FromGame(form_->editor().document().MsgList[7],
                                                           msg::DisplayMode::Table, cache)
                                   .Text()
                                   .substr(0, 6));  // two characters
    const QString out = QStringLiteral(MSG_BINARY_DIR "/screenshots/find_dialog.png");
    SeenFind seen;
    bool saved = false;
    AnswerFind(seen, query, [&saved, out](FindDialog* dialog) {
      saved = dialog->grab().save(out);
      dialog->reject();
    });
    form_->N10->trigger();
    QVERIFY(saved);
    QVERIFY(seen.hits.size() > 1);
  }
};

QTEST_MAIN(FindDialogTest)
#include "FindDialogTest.moc"
