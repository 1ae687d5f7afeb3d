#pragma once

// Answers the modal dialogs that the window opens, from inside their own event loops,
// and records what they showed.
#include <QApplication>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <functional>
#include <memory>

namespace msgtest {

struct SeenBox {
  bool shown = false;
  QString text;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  int buttons = 0;
};

// Runs `answer` on the next modal widget, waiting up to five seconds for it.
inline void WhenModal(std::function<void(QWidget*)> answer) {
  auto* timer = new QTimer;
  auto clock = std::make_shared<QElapsedTimer>();
  clock->start();
  QObject::connect(timer, &QTimer::timeout, [timer, clock, answer] {
    if (QWidget* modal = QApplication::activeModalWidget()) {
      timer->stop();
      timer->deleteLater();
      answer(modal);
    } else if (clock->elapsed() > 5000) {
      timer->stop();
      timer->deleteLater();
    }
  });
  timer->start(5);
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
    dialog->selectFile(path);
    dialog->accept();
  });
}

}  // namespace msgtest
