#pragma once

#include <QDialog>

#include "msgcore/edit/MessageSearch.h"

class QLabel;
class QLineEdit;
class QTreeView;
class HitListModel;

// The find command's dialog: as the user types, every message whose display text holds
// the text is listed with its number and the line that holds it; Enter or a double
// click on a hit chooses that message. The text stays for the next search and for
// find-next.
class FindDialog : public QDialog {
  Q_OBJECT

 public:
  FindDialog(msg::MessageSearch& search, QWidget* parent);
  ~FindDialog() override;

  // Lists the hits for the text as it stands, which the messages may have changed
  // since the last search, with the text selected for typing over; call before exec().
  void Prepare();
  // The text to find, as typed.
  QString Query() const;
  // The message chosen when the dialog was accepted; -1 otherwise.
  int ChosenMessage() const { return chosen_; }

  QLineEdit* QueryEdit;
  QTreeView* HitList;
  QLabel* Status;

 public slots:
  void accept() override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Search();

  msg::MessageSearch& search_;
  HitListModel* hits_;
  int chosen_ = -1;
};
