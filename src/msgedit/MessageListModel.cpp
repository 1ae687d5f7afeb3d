/*
 * Serves the message numbers to a list view: a row's index is the message number, and the bold
 * mark is asked of the editor at each request, so no copy of it is kept here.
 */
#include "msgedit/MessageListModel.h"

#include <QFont>

MessageListModel::MessageListModel(const msg::MsgEditor& editor, QObject* parent)
    : QAbstractListModel(parent), editor_(editor) {}

void MessageListModel::SetRowCount(int count) {
  beginResetModel();
  rows_ = count;
  endResetModel();
}

void MessageListModel::MarksChanged() {
  // With no rows there is no last index to name. Just the font role is announced, as the numbers
  // stay the same.
  if (rows_ > 0) emit dataChanged(index(0), index(rows_ - 1), {Qt::FontRole});
}

int MessageListModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : rows_;
}

QVariant MessageListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rows_) return {};
  switch (role) {
    case Qt::DisplayRole:
      return QString::number(index.row());
    case Qt::FontRole:
      if (editor_.IsUnwritten(index.row())) {
        // Only the weight: the view's own font supplies the rest.
        QFont bold;
        bold.setBold(true);
        return bold;
      }
      return {};
    default:
      return {};
  }
}
