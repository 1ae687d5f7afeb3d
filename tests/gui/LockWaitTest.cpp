// The window's Write while another program holds the file's lock: after a moment a
// dialog says so, its button stops the wait with nothing written, and a lock let go
// lets the Write go on.
#include <QElapsedTimer>
#include <QLabel>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest>
#include <condition_variable>
#include <filesystem>
#include <future>
#include <mutex>
#include <thread>

#include "gui/ModalAnswer.h"
#include "gui/PrivateSettings.h"
#include "gui/WindowTestBase.h"
#include "msgcore/edit/MsgDocument.h"
#include "msgcore/error/MsgError.h"
#include "msgcore/platform/FileLock.h"
#include "msgcore/text/Jislib.h"
#include "msgedit/LockWaitDialog.h"
#include "msgedit/main_form.h"
#include "support/MsgFixtures.h"

using msgtest::Bytes;

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

// The lock as another program holds it: taken and let go by a thread of its own, since
// on Windows the lock is a mutex that the thread holding it may take again, and on
// POSIX systems a lock on its own open file conflicts with the window's all the same.
class HeldLock {
 public:
  explicit HeldLock(const std::string& path) {
    std::promise<bool> taken;
    std::future<bool> locked = taken.get_future();
    holder_ = std::thread([this, path, &taken] {
      msg::FileLock lock(path);
      taken.set_value(lock.held());
      std::unique_lock<std::mutex> guard(mutex_);
      released_.wait(guard, [this] { return release_; });
    });
    locked_ = locked.get();
  }
  HeldLock(const HeldLock&) = delete;
  HeldLock& operator=(const HeldLock&) = delete;
  ~HeldLock() { Release(); }
  bool locked() const { return locked_; }
  void Release() {
    if (!holder_.joinable()) return;
    {
      const std::lock_guard<std::mutex> guard(mutex_);
      release_ = true;
    }
    released_.notify_one();
    holder_.join();
  }

 private:
  std::thread holder_;
  std::mutex mutex_;
  std::condition_variable released_;
  bool release_ = false;
  bool locked_ = false;
};

// What the wait's dialog showed when it came.
struct SeenWait {
  bool shown = false;
  QString text;
  qint64 after = 0;  // milliseconds from the click
};

}  // namespace

class LockWaitTest : public msgtest::WindowTestBase {
  Q_OBJECT

 private:
  std::unique_ptr<msgtest::PrivateSettings> settings_;
  std::string path_;

  // The file open in the window with message 0 saved as "new", not yet written.
  void OpenWithAnEdit() {
    path_ = OpenStored("game.msg", {"old", "two"});
    ClickRow(0);
    form_->Memo_Msg->setPlainText(QStringLiteral("new"));
    QTest::mouseClick(form_->Btn_Save, Qt::LeftButton);
    QVERIFY(form_->editor().HasUnwrittenEdits());
  }

  // Answers the wait's dialog: records it, then `then` (stop waiting, or let go).
  static void AnswerWait(SeenWait& seen, const QElapsedTimer& clock,
                         std::function<void(LockWaitDialog*)> then) {
    msgtest::WhenModal([&seen, &clock, then](QWidget* w) {
      auto* dialog = qobject_cast<LockWaitDialog*>(w);
      if (dialog == nullptr) {
        w->close();
        return;
      }
      seen.shown = true;
      seen.after = clock.elapsed();
      seen.text = dialog->findChild<QLabel*>()->text();
      then(dialog);
    });
  }

 private slots:
  void initTestCase() { msg::TJisTable tables; }

  void init() {
    dir_ = std::make_unique<msgtest::TempDir>();
    settings_ = std::make_unique<msgtest::PrivateSettings>();
    ShowWindow();
  }

  void cleanup() {
    CloseWindow();
    settings_.reset();
  }

  void stoppedWaitWritesNothing() {
    OpenWithAnEdit();
    const Bytes before = msgtest::ReadFile(path_);
    HeldLock other(path_);
    QVERIFY(other.locked());
    QElapsedTimer clock;
    SeenWait wait;
    AnswerWait(wait, clock, [](LockWaitDialog* d) { d->cancelButton()->click(); });
    msgtest::SeenBox refusal;
    msgtest::AnswerBox(refusal);
    clock.start();
    QTest::mouseClick(form_->Btn_Write, Qt::LeftButton);

    QVERIFY(wait.shown);
    QVERIFY2(wait.after >= 900, "quiet for a moment first");
    QCOMPARE(wait.text,
             Q(msg::MsgError(msg::ErrorKind::LockWaiting, msg::ErrorDetails().Path(path_)).what()));
    QCOMPARE(
        refusal.text,
        Q(msg::MsgError(msg::ErrorKind::LockCancelled, msg::ErrorDetails().Path(path_)).what()));
    QCOMPARE(msgtest::ReadFile(path_), before);
    QVERIFY(!std::filesystem::exists(path_ + ".bak"));
    QVERIFY(form_->editor().HasUnwrittenEdits());
    QVERIFY(form_->findChild<LockWaitDialog*>()->isHidden());
  }

  void lockLetGoLetsTheWriteGoOn() {
    OpenWithAnEdit();
    auto other = std::make_unique<HeldLock>(path_);
    QVERIFY(other->locked());
    QElapsedTimer clock;
    SeenWait wait;
    // Let go a little after the dialog came, while the window still waits.
    AnswerWait(wait, clock, [&other](LockWaitDialog*) {
      QTimer::singleShot(200, [&other] { other->Release(); });
    });
    clock.start();
    QTest::mouseClick(form_->Btn_Write, Qt::LeftButton);

    QVERIFY(wait.shown);
    QVERIFY(!form_->editor().HasUnwrittenEdits());
    QVERIFY(form_->windowTitle().contains(QStringLiteral("已写入")));
    QVERIFY(std::filesystem::exists(path_ + ".bak"));
    QVERIFY(form_->findChild<LockWaitDialog*>()->isHidden());
    msg::MsgDocument doc;
    doc.LoadMsgFile(path_);
    QCOMPARE(Q(doc.MsgList[0]), QStringLiteral("new"));
  }
};

QTEST_MAIN(LockWaitTest)
#include "LockWaitTest.moc"
