#pragma once

#include <QAbstractListModel>

#include "msgcore/edit/MsgEditor.h"

// The number list's rows, one for each message of the list the window took last, each
// made when the view asks for it, so that a list of 65,535 messages costs nothing until
// it is shown. A message saved but not yet written shows its number in bold.
class MessageListModel : public QAbstractListModel {
 public:
  MessageListModel(const msg::MsgEditor& editor, QObject* parent);

  // Starts over with `count` rows; nothing is selected afterwards.
  void SetRowCount(int count);
  // Any row's mark may have changed: after a Save, a Write or a load.
  void MarksChanged();

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;

 private:
  const msg::MsgEditor& editor_;
  int rows_ = 0;
};
