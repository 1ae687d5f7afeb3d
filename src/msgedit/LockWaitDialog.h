#pragma once

#include <QDialog>
#include <set>
#include <string>

#include "msgcore/platform/LockWait.h"

class QLabel;
class QPushButton;

// The window's wait for a file that another program holds locked: a small dialog that
// says so, with a button that stops waiting. It blocks the window as a modal dialog
// does while the lock's polls run the events, so that the button works.
class LockWaitDialog : public QDialog {
  Q_OBJECT

 public:
  explicit LockWaitDialog(QWidget* parent);

  // The wait that shows this dialog, for the editor's locks: without end, until the
  // lock comes or the user stops it. A file system that takes no lock is said once per
  // file in a message box, and the Write goes on with its change checks.
  msg::LockWait Wait();

  QPushButton* cancelButton() const { return cancel_; }

 private:
  void Show(const QString& note);
  bool KeepWaiting();

  QLabel* text_;
  QPushButton* cancel_;
  bool cancelled_ = false;
  std::set<std::string> toldUnlockable_;  // the files whose file system takes no lock
};
