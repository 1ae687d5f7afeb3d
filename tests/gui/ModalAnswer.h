#pragma once

// Answers the modal dialogs that the window opens, from inside their own event loops,
// and records what they showed.
#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>
#include <vector>

namespace msgtest {

struct SeenBox {
  bool shown = false;
  QString text;
  QString informative;  // the line under the text
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  int buttons = 0;
};

// The answers a test has queued, applied in order: each to the next modal widget
// that opens. A queue rather than one timer per answer, so that two answers never
// race for the same dialog and a dialog opened inside another's answer is answered.
class ModalAnswers {
 public:
  static ModalAnswers& Get() {
    static ModalAnswers answers;
    return answers;
  }
  void Queue(std::function<void(QWidget*)> answer) {
    if (QApplication::activeModalWidget() == nullptr) last_ = nullptr;
    pending_.push_back(std::move(answer));
  }
  // Drops what a test left unanswered, so that it cannot answer the next test's dialogs.
  void Clear() {
    pending_.clear();
    unexpected_ = 0;
  }
  size_t Pending() const { return pending_.size(); }
  // Dialogs that opened with no answer queued; each was closed after two seconds, so
  // that a test fails instead of waiting forever.
  int Unexpected() const { return unexpected_; }

 private:
  ModalAnswers() {
    QObject::connect(&timer_, &QTimer::timeout, [this] { Poll(); });
    timer_.start(5);
  }
  void Poll() {
    // The same dialog may open again (the open dialog is kept); it counts as new once
    // it has closed in between.
    QWidget* modal = QApplication::activeModalWidget();
    if (modal == nullptr) {
      last_ = nullptr;
      waiting_.invalidate();
      return;
    }
    if (modal == last_.data()) return;
    if (pending_.empty()) {
      if (!waiting_.isValid()) waiting_.start();
      if (waiting_.elapsed() > 2000) {
        ++unexpected_;
        last_ = modal;
        modal->close();
      }
      return;
    }
    waiting_.invalidate();
    last_ = modal;
    std::function<void(QWidget*)> answer = std::move(pending_.front());
    pending_.erase(pending_.begin());
    answer(modal);
  }

  std::vector<std::function<void(QWidget*)>> pending_;
  QPointer<QWidget> last_;
  QElapsedTimer waiting_;
  int unexpected_ = 0;
  QTimer timer_;
};

// For a test's cleanup: every dialog the test expected came, and no other; the answers
// left over are dropped, so that the next test starts with none.
inline void ExpectEveryAnswerTaken() {
  const size_t unanswered = ModalAnswers::Get().Pending();
  const int unexpected = ModalAnswers::Get().Unexpected();
  ModalAnswers::Get().Clear();
  QCOMPARE(unanswered, size_t{0});
  QCOMPARE(unexpected, 0);
}

inline void WhenModal(std::function<void(QWidget*)> answer) {
  ModalAnswers::Get().Queue(std::move(answer));
}

// Answers the next message box with `button` and records it in `seen`.
inline void AnswerBox(SeenBox& seen, QMessageBox::StandardButton button = QMessageBox::Ok) {
  WhenModal([&seen, button](QWidget* w) {
    auto* box = qobject_cast<QMessageBox*>(w);
    if (box == nullptr) {
      w->close();
      return;
    }
    seen.shown = true;
    seen.text = box->text();
    seen.informative = box->informativeText();
    seen.icon = box->icon();
    seen.buttons = static_cast<int>(box->buttons().size());
    if (QAbstractButton* b = box->button(button)) {
      b->click();
    } else {
      box->reject();
    }
  });
}

// Answers the open dialog with `path`, or cancels it when `path` is empty.
inline void AnswerOpenDialog(const QString& path, bool* shown = nullptr) {
  WhenModal([path, shown](QWidget* w) {
    auto* dialog = qobject_cast<QFileDialog*>(w);
    if (shown != nullptr) *shown = dialog != nullptr;
    if (dialog == nullptr || path.isEmpty()) {
      if (dialog)
        dialog->reject();
      else
        w->close();
      return;
    }
    // Typed into the name field, as a user would, then confirmed with OK.
    auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    if (name == nullptr) {
      dialog->reject();
      return;
    }
    // The dialog keeps the file selected last time, and that selection wins over the
    // typed name unless the name was typed with the field in focus, as a user types it.
    name->setFocus();
    for (int tries = 0; tries < 250 && dialog->isVisible(); ++tries) {
      if (auto* list = dialog->findChild<QAbstractItemView*>(QStringLiteral("listView")))
        list->clearSelection();
      name->setText(path);
      // The dialog names files with '/' on every system; a Windows path has '\\'.
      if (dialog->selectedFiles() == QStringList{QDir::fromNativeSeparators(path)})
        static_cast<QDialog*>(dialog)->accept();
      if (dialog->isVisible()) QTest::qWait(20);
    }
    if (dialog->isVisible()) dialog->reject();
  });
}

}  // namespace msgtest
