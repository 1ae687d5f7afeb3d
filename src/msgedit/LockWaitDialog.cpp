/*
 * Turns the callbacks of a lock wait into a small window: one shows it, one is polled and runs the
 * pending events, one hides it. A stop by the user travels back through cancelled_, which a
 * rejected dialog sets, the next Show clears and KeepWaiting reports.
 */
#include "msgedit/LockWaitDialog.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

#include "msgcore/error/MsgError.h"

namespace {

QString FromUtf8(const char* text) { return QString::fromUtf8(text); }

}  // namespace

LockWaitDialog::LockWaitDialog(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("LockWaitDialog"));
  setWindowTitle(QApplication::applicationName());
  // Blocks the window while the command waits, as the box that follows would.
  setWindowModality(Qt::ApplicationModal);
  text_ = new QLabel(this);
  text_->setWordWrap(true);
  auto* what = new QLabel(QStringLiteral("停止等待就不写入这个文件，修改仍留在这里。"), this);
  cancel_ = new QPushButton(QStringLiteral("停止等待"), this);
  cancel_->setObjectName(QStringLiteral("CancelWait"));
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(text_);
  layout->addWidget(what);
  layout->addWidget(cancel_, 0, Qt::AlignRight);
  // A closed dialog, Escape or the button: each stops the wait.
  connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
  connect(this, &QDialog::rejected, this, [this] { cancelled_ = true; });
}

// The callbacks hold this dialog by pointer, so it must outlive the LockWait returned.
msg::LockWait LockWaitDialog::Wait() {
  msg::LockWait wait;
  wait.waiting = [this](const msg::MsgError& note) { Show(FromUtf8(note.what())); };
  wait.keepWaiting = [this] { return KeepWaiting(); };
  wait.waited = [this] { hide(); };
  wait.unlockable = [this](const msg::MsgError& warning) {
    // insert reports false for a path already told, so a second warning for the same file opens no
    // box.
    if (!toldUnlockable_.insert(warning.details().path).second) return;
    QMessageBox box(QMessageBox::Warning, QApplication::applicationName(), FromUtf8(warning.what()),
                    QMessageBox::Ok, parentWidget());
    box.button(QMessageBox::Ok)->setText(QStringLiteral("确定"));
    box.exec();
  };
  return wait;
}

void LockWaitDialog::Show(const QString& note) {
  cancelled_ = false;
  text_->setText(note);
  show();
  QApplication::processEvents();
}

// A click on the button is handled inside this call, so cancelled_ is up to date when it is read
// just after.
bool LockWaitDialog::KeepWaiting() {
  QApplication::processEvents(QEventLoop::AllEvents, 10);
  return !cancelled_;
}
