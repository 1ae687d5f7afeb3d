/*
 * Searches again on each change of the query text and shows the result in a list and a status
 * line. Search hands the hits to the model, which the view reads row by row, and makes the first
 * one current. Accepting stores the number of the current hit, which the caller reads after the
 * dialog closes. The dialog can be shown repeatedly, with Prepare run before each showing.
 */
#include "msgedit/FindDialog.h"

#include <QAbstractTableModel>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>
#include <exception>
#include <utility>
#include <vector>

// The hits in two columns, the message number and the line that holds the text; rows
// are made when the view asks for them, so that a text found in every message lists
// at once.
class HitListModel : public QAbstractTableModel {
 public:
  using QAbstractTableModel::QAbstractTableModel;

  // The reset makes the view drop its current index, so Search has to choose a row again
  // afterwards.
  void SetHits(std::vector<msg::SearchHit> hits) {
    beginResetModel();
    hits_ = std::move(hits);
    endResetModel();
  }
  // The row must be in range, as nothing is checked here; accept() passes the row of a valid
  // current index.
  int NumberAt(int row) const { return hits_[static_cast<size_t>(row)].number; }

  // A valid parent is a row of this flat table, and rows have no children.
  int rowCount(const QModelIndex& parent = QModelIndex()) const override {
    return parent.isValid() ? 0 : static_cast<int>(hits_.size());
  }
  int columnCount(const QModelIndex& parent = QModelIndex()) const override {
    return parent.isValid() ? 0 : 2;
  }
  QVariant data(const QModelIndex& index, int role) const override {
    if (role != Qt::DisplayRole || !index.isValid()) return {};
    const msg::SearchHit& hit = hits_[static_cast<size_t>(index.row())];
    if (index.column() == 0) return QString::number(hit.number);
    return QString::fromUtf8(hit.preview.data(), static_cast<qsizetype>(hit.preview.size()));
  }
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal) return {};
    return section == 0 ? QStringLiteral("消息") : QStringLiteral("内容");
  }

 private:
  std::vector<msg::SearchHit> hits_;
};

FindDialog::FindDialog(msg::MessageSearch& search, QWidget* parent)
    : QDialog(parent), search_(search), hits_(new HitListModel(this)) {
  setObjectName(QStringLiteral("FindDialog"));
  setWindowTitle(QStringLiteral("查找"));

  QueryEdit = new QLineEdit(this);
  QueryEdit->setObjectName(QStringLiteral("QueryEdit"));
  auto* label = new QLabel(QStringLiteral("查找内容(&N)："), this);
  label->setBuddy(QueryEdit);

  HitList = new QTreeView(this);
  HitList->setObjectName(QStringLiteral("HitList"));
  HitList->setModel(hits_);
  HitList->setRootIsDecorated(false);
  HitList->setUniformRowHeights(true);
  HitList->setAllColumnsShowFocus(true);
  HitList->setSelectionMode(QAbstractItemView::SingleSelection);
  HitList->setSelectionBehavior(QAbstractItemView::SelectRows);
  HitList->setEditTriggers(QAbstractItemView::NoEditTriggers);
  HitList->header()->setStretchLastSection(true);
  HitList->header()->resizeSection(0, 56);  // wide enough for 65534

  Status = new QLabel(this);
  Status->setObjectName(QStringLiteral("Status"));

  auto* buttons = new QDialogButtonBox(this);
  QPushButton* go = buttons->addButton(QStringLiteral("转到"), QDialogButtonBox::AcceptRole);
  buttons->addButton(QStringLiteral("关闭"), QDialogButtonBox::RejectRole);
  // As the default button, it is what Enter in the text field presses, which leads to accept().
  go->setDefault(true);

  auto* queryRow = new QHBoxLayout;
  queryRow->addWidget(label);
  queryRow->addWidget(QueryEdit);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(queryRow);
  layout->addWidget(HitList);
  layout->addWidget(Status);
  layout->addWidget(buttons);
  resize(420, 320);

  QueryEdit->installEventFilter(this);
  connect(QueryEdit, &QLineEdit::textChanged, this, &FindDialog::Search);
  // The clicked row is made current first, because accept() takes its choice from the current
  // index.
  connect(HitList, &QTreeView::doubleClicked, this, [this](const QModelIndex& index) {
    HitList->setCurrentIndex(index);
    accept();
  });
  connect(buttons, &QDialogButtonBox::accepted, this, &FindDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &FindDialog::reject);
}

FindDialog::~FindDialog() = default;

void FindDialog::Prepare() {
  // Clears the choice of an earlier showing, so that closing the dialog without accepting leaves
  // -1.
  chosen_ = -1;
  // Called directly, since textChanged is not emitted when the text is the same as last time.
  Search();
  QueryEdit->selectAll();
  QueryEdit->setFocus();
}

QString FindDialog::Query() const { return QueryEdit->text(); }

// Without a current hit, as with an empty query or no match, the dialog stays open and chosen_
// stays as it was.
void FindDialog::accept() {
  const QModelIndex current = HitList->currentIndex();
  if (!current.isValid()) return;
  chosen_ = hits_->NumberAt(current.row());
  QDialog::accept();
}

// The arrow and page keys in the text field move through the hits, so that the hand
// need not leave the keyboard: type, move, Enter.
bool FindDialog::eventFilter(QObject* watched, QEvent* event) {
  if (watched == QueryEdit && event->type() == QEvent::KeyPress) {
    switch (static_cast<QKeyEvent*>(event)->key()) {
      case Qt::Key_Up:
      case Qt::Key_Down:
      case Qt::Key_PageUp:
      case Qt::Key_PageDown:
        // The list handles the key at once while the focus stays in the text field; returning true
        // keeps the key from the field too.
        QCoreApplication::sendEvent(HitList, event);
        return true;
      default:
        break;
    }
  }
  return QDialog::eventFilter(watched, event);
}

// An empty query skips the search and clears both list and status. If the search throws, the list
// is emptied and the exception's text becomes the status.
void FindDialog::Search() {
  const QString query = Query();
  std::vector<msg::SearchHit> hits;
  QString status;
  try {
    if (!query.isEmpty()) hits = search_.FindAll(query.toStdString());
  } catch (const std::exception& e) {
    status = QString::fromUtf8(e.what());
  }
  // Taken before the move below, after which hits no longer holds the list.
  const auto count = static_cast<qsizetype>(hits.size());
  hits_->SetHits(std::move(hits));
  if (count > 0) {
    HitList->setCurrentIndex(hits_->index(0, 0));
    // The query goes in last: put in first, a "%1" typed by the user would be replaced by the
    // count.
    status = QStringLiteral("%1 条消息含有“%2”").arg(count).arg(query);
  } else if (!query.isEmpty() && status.isEmpty()) {
    status = QStringLiteral("没有消息含有“%1”").arg(query);
  }
  Status->setText(status);
}
