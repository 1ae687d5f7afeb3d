/*
 * Builds the view over a model that the caller goes on owning; the view itself belongs to its
 * parent.
 */
#include "msgedit/HitList.h"

#include <QHeaderView>

QTreeView* MakeHitList(QAbstractItemModel* hits, QWidget* parent) {
  auto* list = new QTreeView(parent);
  list->setObjectName(QStringLiteral("HitList"));
  list->setModel(hits);
  list->setRootIsDecorated(false);
  list->setUniformRowHeights(true);
  list->setAllColumnsShowFocus(true);
  list->setSelectionMode(QAbstractItemView::SingleSelection);
  list->setSelectionBehavior(QAbstractItemView::SelectRows);
  list->setEditTriggers(QAbstractItemView::NoEditTriggers);
  list->header()->setStretchLastSection(true);
  // The column is there to size only because setModel came first.
  list->header()->resizeSection(0, 56);  // wide enough for 65534
  return list;
}
