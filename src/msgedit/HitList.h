#pragma once

#include <QAbstractItemModel>
#include <QTreeView>
#include <QWidget>

// The list of hits that the find and the replace dialogs show: one row a hit, chosen
// whole, read only, the message number first in a column wide enough for 65534.
QTreeView* MakeHitList(QAbstractItemModel* hits, QWidget* parent);
