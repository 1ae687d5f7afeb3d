// Replacing through the window's real widgets: the replace dialog's hits before and
// after, each changed message saved (bold until Write, taken back by 撤销保存 one message
// at a time), a message whose save refuses named with its reason while the others are
// saved, and an unsaved memo edit asked about before the saves pass it by.
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QTreeView>
#include <QtTest>

#include "gui/ModalAnswer.h"
#include "gui/PrivateSettings.h"
#include "gui/WindowTestBase.h"
#include "msgcore/edit/ShownMessage.h"
#include "msgcore/format/MsgBlock.h"
#include "msgcore/text/Jislib.h"
#include "msgcore/text/ReadingConversion.h"
#include "msgedit/ReplaceDialog.h"
#include "msgedit/main_form.h"
#include "support/MsgFixtures.h"
#include "support/SampleText.h"

using msgtest::AnswerBox;
using msgtest::SeenBox;
using msgtest::WhenModal;

namespace {

const std::string kFa = "\xB5\x6F";     // 發, shown as 发
const std::string kSheng = "\xB3\xD3";  // 勝, the table's filler "??", in full display itself

const std::vector<std::string> kMessages = {"The north gate", kFa + "\r\nopen the GATE now",
                                            "nothing here", "gate three", "last"};

// What the replace dialog showed: its hits as "number|before|after" and its status line,
// once typed into and once more after 全部替换, with the refusals it then listed.
struct SeenReplace {
  bool shown = false;
  QString title;
  QString note;         // the line saying how the text is matched
  QString initialFind;  // the text to find it opened with
  QStringList hits;
  QString status;
  bool canReplace = false;
  QStringList hitsAfter;
  QString statusAfter;
  QStringList refused;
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

QStringList Hits(const ReplaceDialog* dialog) {
  const QAbstractItemModel* hits = dialog->HitList->model();
  QStringList rows;
  for (int r = 0; r < hits->rowCount(); ++r) {
    rows << hits->index(r, 0).data().toString() + QLatin1Char('|') +
                hits->index(r, 1).data().toString() + QLatin1Char('|') +
                hits->index(r, 2).data().toString();
  }
  return rows;
}

// Answers the replace dialog: types `find` and `replacement` over its fields, chooses
// the current message's scope when `onlyShown`, records what it lists, then presses
// 全部替换, records what it then shows and closes it.
void AnswerReplace(SeenReplace& seen, const QString& find, const QString& replacement,
                   bool onlyShown = false) {
  WhenModal([&seen, find, replacement, onlyShown](QWidget* w) {
    auto* dialog = qobject_cast<ReplaceDialog*>(w);
    if (dialog == nullptr) {
      w->close();
      return;
    }
    seen.shown = true;
    seen.title = dialog->windowTitle();
    seen.note = dialog->findChild<QLabel*>(QStringLiteral("ExactNote"))->text();
    seen.initialFind = dialog->FindEdit->text();
    dialog->FindEdit->selectAll();
    TypeInto(dialog->FindEdit, find);
    dialog->ReplaceEdit->selectAll();
    TypeInto(dialog->ReplaceEdit, replacement);
    if (onlyShown) QTest::mouseClick(dialog->ScopeMessage, Qt::LeftButton);
    seen.hits = Hits(dialog);
    seen.status = dialog->Status->text();
    seen.canReplace = dialog->ReplaceAllButton->isEnabled();
    // Pressed once this answer has returned, so that a question it asks is answered too.
    QTimer::singleShot(0, dialog, [&seen, dialog] {
      QTest::mouseClick(dialog->ReplaceAllButton, Qt::LeftButton);
      seen.hitsAfter = Hits(dialog);
      seen.statusAfter = dialog->Status->text();
      for (int r = 0; r < dialog->RefusedList->count(); ++r) {
        seen.refused << dialog->RefusedList->item(r)->text();
      }
      dialog->reject();
    });
  });
}

}  // namespace

class ReplaceDialogTest : public msgtest::WindowTestBase {
  Q_OBJECT

 private:
  std::unique_ptr<msgtest::PrivateSettings> settings_;

  void Load(const std::vector<std::string>& texts) { OpenStored("replace.msg", texts); }
  const std::vector<std::string>& List() const { return form_->editor().document().MsgList; }

 private slots:
  void initTestCase() {
    settings_ = std::make_unique<msgtest::PrivateSettings>();
    msg::TJisTable tables;
  }

  void init() {
    dir_ = std::make_unique<msgtest::TempDir>();
    // The cases below are the code table's (its refusals, its full display); the
    // reading mode has a case of its own.
    QSettings(QStringLiteral("msgedit"), QStringLiteral("msgedit"))
        .setValue(QStringLiteral("display/reading"), false);
    ShowWindow();
  }

  void cleanup() { CloseWindow(); }

  void replaceInAllMessagesThenUndoSaveRestoresOne() {
    QCOMPARE(form_->N19->text(), QStringLiteral("替换(&R)..."));
    QCOMPARE(form_->N19->shortcut(), QKeySequence(QStringLiteral("Ctrl+H")));
    Load(kMessages);
    ClickRow(0);
    // The word chosen in the memo is what the dialog opens to find.
    QTextCursor chosen = form_->Memo_Msg->textCursor();
    chosen.setPosition(4);
    chosen.setPosition(9, QTextCursor::KeepAnchor);
    form_->Memo_Msg->setTextCursor(chosen);
    form_->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(form_.get()));

    SeenReplace seen;
    AnswerReplace(seen, QStringLiteral("gate"), QStringLiteral("door"));
    QTest::keyClick(form_.get(), Qt::Key_H, Qt::ControlModifier);
    QTRY_VERIFY(seen.shown);
    QCOMPARE(seen.title, QStringLiteral("替换"));
    QCOMPARE(seen.initialFind, QStringLiteral("north"));
    QVERIFY(seen.note.contains(QStringLiteral("原样")));
    // Exactly as typed: GATE is not gate.
    QCOMPARE(seen.hits, (QStringList{QStringLiteral("0|The north gate|The north door"),
                                     QStringLiteral("3|gate three|door three")}));
    QCOMPARE(seen.status, QStringLiteral("2 条消息中有 2 处“gate”。"));
    QVERIFY(seen.canReplace);
    QCOMPARE(seen.statusAfter, QStringLiteral("已替换 2 条消息中的 2 处。"));
    QVERIFY(seen.hitsAfter.isEmpty());
    QVERIFY(seen.refused.isEmpty());

    QCOMPARE(List()[0], std::string("The north door"));
    QCOMPARE(List()[1], kMessages[1]);
    QCOMPARE(List()[3], std::string("door three"));
    QCOMPARE(BoldRows(), (QList<int>{0, 3}));
    QCOMPARE(Memo(), QStringLiteral("The north door"));  // the shown message as saved
    QVERIFY(form_->isWindowModified());

    // 撤销保存 takes one message's replacement back and leaves the other's.
    ClickRow(3);
    QCOMPARE(Memo(), QStringLiteral("door three"));
    QVERIFY(form_->N17->isEnabled());
    form_->N17->trigger();
    QCOMPARE(List()[3], std::string("gate three"));
    QCOMPARE(Memo(), QStringLiteral("gate three"));
    QCOMPARE(List()[0], std::string("The north door"));
    QCOMPARE(BoldRows(), QList<int>{0});
    QVERIFY(!form_->N17->isEnabled());

    // A text replaced by itself is listed, and there is nothing to press.
    SeenReplace same;
    AnswerReplace(same, QStringLiteral("door"), QStringLiteral("door"));
    form_->N19->trigger();
    QCOMPARE(same.hits.size(), 1);
    QVERIFY(!same.canReplace);
    QCOMPARE(same.status,
             QStringLiteral("1 条消息中有 1 处“door”。替换为的文字与它相同，没有要替换的。"));
    QCOMPARE(BoldRows(), QList<int>{0});
  }

  void aRefusedMessageIsNamedWhileTheOthersAreReplaced() {
    // At the longest text a message can hold, where one more byte is refused.
    const std::string longest = std::string(msg::kMaxTextLength - 4, 'a') + "gate";
    Load({"gate", longest, "x gate"});
    SeenReplace seen;
    AnswerReplace(seen, QStringLiteral("gate"), QStringLiteral("gates"));
    form_->N19->trigger();
    QVERIFY(seen.shown);
    QCOMPARE(seen.hits.size(), 3);
    QCOMPARE(seen.hits[1], QStringLiteral("1|…aaaaaaaaaagate|…aaaaaaaaaagates"));
    QCOMPARE(seen.statusAfter,
             QStringLiteral("已替换 2 条消息中的 2 处。1 条消息无法替换，保持原样："));
    QCOMPARE(seen.refused.size(), 1);
    QVERIFY2(seen.refused[0].startsWith(QStringLiteral("消息 1：无法保存：")),
             qPrintable(seen.refused[0]));
    QCOMPARE(seen.hitsAfter.size(), 1);  // what is left: the refused message's hit
    QVERIFY(seen.hitsAfter[0].startsWith(QStringLiteral("1|")));
    QCOMPARE(List()[0], std::string("gates"));
    QCOMPARE(List()[1], longest);
    QCOMPARE(List()[2], std::string("x gates"));
    QCOMPARE(BoldRows(), (QList<int>{0, 2}));

    // A character the game cannot store, in the shown message only: named with its place.
    ClickRow(2);
    SeenReplace one;
    AnswerReplace(one, QStringLiteral("gates"), QStringLiteral("乢"), true);
    form_->N19->trigger();
    QCOMPARE(one.hits, QStringList{QStringLiteral("2|x gates|x 乢")});
    QCOMPARE(one.refused.size(), 1);
    QVERIFY2(one.refused[0].startsWith(QStringLiteral("消息 2：无法保存：第 3 个字符“乢”")),
             qPrintable(one.refused[0]));
    QCOMPARE(one.statusAfter, QStringLiteral("1 条消息无法替换，保持原样："));
    QCOMPARE(List()[0], std::string("gates"));
    QCOMPARE(List()[2], std::string("x gates"));
    QCOMPARE(Memo(), QStringLiteral("x gates"));
  }

  void anUnsavedMemoEditIsAskedAboutBeforeReplacing() {
    Load(kMessages);
    ClickRow(3);
    form_->Memo_Msg->moveCursor(QTextCursor::Start);
    QTest::keyClicks(form_->Memo_Msg, QStringLiteral("X"));

    // Cancelled: nothing is replaced, and the edit stays in the memo, unsaved.
    SeenReplace cancelled;
    SeenBox cancel;
    AnswerReplace(cancelled, QStringLiteral("gate"), QStringLiteral("door"));
    AnswerBox(cancel, QMessageBox::Cancel);
    form_->N19->trigger();
    QVERIFY(cancel.shown);
    QCOMPARE(cancel.text, QStringLiteral("消息 3 的修改还没有保存。要保存吗？"));
    QCOMPARE(cancelled.statusAfter, QStringLiteral("没有替换：文本框里的修改还没有保存。"));
    QCOMPARE(List(), kMessages);
    QCOMPARE(Memo(), QStringLiteral("Xgate three"));
    QVERIFY(form_->windowTitle().contains(QStringLiteral("（未保存）")));
    QVERIFY(BoldRows().isEmpty());

    // Saved first: the replacement goes over the saved edit, and each is a save of its own.
    SeenReplace saved;
    SeenBox save;
    AnswerReplace(saved, QStringLiteral("gate"), QStringLiteral("door"));
    AnswerBox(save, QMessageBox::Save);
    form_->N19->trigger();
    QVERIFY(save.shown);
    QCOMPARE(saved.statusAfter, QStringLiteral("已替换 2 条消息中的 2 处。"));
    QCOMPARE(List()[3], std::string("Xdoor three"));
    QCOMPARE(Memo(), QStringLiteral("Xdoor three"));
    QVERIFY(!form_->windowTitle().contains(QStringLiteral("（未保存）")));
    form_->N17->trigger();
    QCOMPARE(List()[3], std::string("Xgate three"));
  }

  // In the reading mode the text found is the simplified one shown, and the replacement
  // is saved as the traditional text Big5 holds.
  void theReadingModeReplacesWhatItShows() {
    if (!msg::ReadingConversion::Available()) QSKIP("this build has no reading mode");
    form_->Reading1->trigger();
    QVERIFY(form_->Reading1->isChecked());
    Load({"\xAB\xE1\xA8\xD3", "x"});  // 後來
    SeenReplace seen;
    AnswerReplace(seen, QStringLiteral("后来"), QStringLiteral("发现"));
    form_->N19->trigger();
    QCOMPARE(seen.hits, QStringList{QStringLiteral("0|后来|发现")});
    QCOMPARE(List()[0], std::string("\xB5\x6F\xB2\x7B"));  // 發現
    QCOMPARE(BoldRows(), QList<int>{0});
  }

  void theWindowsDisplayModeIsTheOneSearched() {
    Load({kSheng + "x", "??"});
    // The full display shows 勝 itself: only the typed question marks are found.
    form_->FullDisplay1->trigger();
    QVERIFY(form_->FullDisplay1->isChecked());
    SeenReplace full;
    AnswerReplace(full, QStringLiteral("??"), QStringLiteral("!"));
    form_->N19->trigger();
    QCOMPARE(full.hits, QStringList{QStringLiteral("1|??|!")});

    // The table's filler is what the memo shows there, and keeps its bytes beside a hit.
    form_->FullDisplay1->trigger();
    QVERIFY(!form_->FullDisplay1->isChecked());
    SeenReplace table;
    AnswerReplace(table, QStringLiteral("x"), QStringLiteral("y"));
    form_->N19->trigger();
    QCOMPARE(table.hits, QStringList{QStringLiteral("0|??x|??y")});
    QCOMPARE(List(), (std::vector<std::string>{kSheng + "y", "!"}));
  }

  void screenshotOfTheReplaceDialog() {
    Load(msgtest::SampleText(5).Messages(400, 300));
    msg::ConversionCache cache;
    const QString find =
        QString::fromStdString(msg::ShownMessage::FromGame(form_->editor().document().MsgList[7],
                                                           msg::DisplayMode::Table, cache)
                                   .Text()
                                   .substr(0, 6));  // two characters
    const QString out = QStringLiteral(MSG_BINARY_DIR "/screenshots/replace_dialog.png");
    QDir().mkpath(QFileInfo(out).path());
    bool saved = false;
    int hits = 0;
    WhenModal([&](QWidget* w) {
      auto* dialog = qobject_cast<ReplaceDialog*>(w);
      if (dialog == nullptr) {
        w->close();
        return;
      }
      TypeInto(dialog->FindEdit, find);
      TypeInto(dialog->ReplaceEdit, QStringLiteral("甲乙"));
      hits = dialog->HitList->model()->rowCount();
      saved = dialog->grab().save(out);
      dialog->reject();
    });
    form_->N19->trigger();
    QVERIFY(saved);
    QVERIFY(hits > 1);
    QVERIFY(BoldRows().isEmpty());  // closed without replacing
  }
};

QTEST_MAIN(ReplaceDialogTest)
#include "ReplaceDialogTest.moc"
