#include "msgedit/FindDialog.h"

#include <QAbstractTableModel>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>
#include <exception>
#include <utility>
#include <vector>

#include "msgedit/HitList.h"

// The hits in two columns, the message number and the line that holds the text; rows
// are made when the view asks for them, so that a text found in every message lists
// at once.
class HitListModel : public QAbstractTableModel {
 public:
  using QAbstractTableModel::QAbstractTableModel;

  void SetHits(std::vector<msg::SearchHit> hits) {
    beginResetModel();
    hits_ = std::move(hits);
    endResetModel();
  }
  void AddHits(std::vector<msg::SearchHit> hits) {
    const auto first = static_cast<int>(hits_.size());
    beginInsertRows(QModelIndex(), first, first + static_cast<int>(hits.size()) - 1);
    hits_.insert(hits_.end(), std::make_move_iterator(hits.begin()),
                 std::make_move_iterator(hits.end()));
    endInsertRows();
  }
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

namespace {

// How many messages a search looks through before it lists what it found there.
constexpr int kChunk = 4096;

}  // namespace

FindDialog::FindDialog(msg::MessageSearch& search, QWidget* parent)
    : QDialog(parent),
      search_(search),
      hits_(new HitListModel(this)),
      pause_(new QTimer(this)),
      cancel_(std::make_shared<std::atomic<bool>>(false)) {
  pool_.setMaxThreadCount(1);
  pause_->setSingleShot(true);
  pause_->setInterval(kPause);
  setObjectName(QStringLiteral("FindDialog"));
  setWindowTitle(QStringLiteral("查找"));

  QueryEdit = new QLineEdit(this);
  QueryEdit->setObjectName(QStringLiteral("QueryEdit"));
  auto* label = new QLabel(QStringLiteral("查找内容(&N)："), this);
  label->setBuddy(QueryEdit);

  HitList = MakeHitList(hits_, this);

  ExactMatch = new QCheckBox(QStringLiteral("精确匹配(&X)"), this);
  ExactMatch->setObjectName(QStringLiteral("ExactMatch"));
  ExactMatch->setToolTip(
      QStringLiteral("只找与输入完全相同的字：不把简体和繁体（后、後）、大写和小写当作相同"));

  Status = new QLabel(this);
  Status->setObjectName(QStringLiteral("Status"));

  auto* buttons = new QDialogButtonBox(this);
  QPushButton* go = buttons->addButton(QStringLiteral("转到"), QDialogButtonBox::AcceptRole);
  buttons->addButton(QStringLiteral("关闭"), QDialogButtonBox::RejectRole);
  go->setDefault(true);

  auto* queryRow = new QHBoxLayout;
  queryRow->addWidget(label);
  queryRow->addWidget(QueryEdit);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(queryRow);
  layout->addWidget(ExactMatch);
  layout->addWidget(HitList);
  layout->addWidget(Status);
  layout->addWidget(buttons);
  resize(420, 320);

  QueryEdit->installEventFilter(this);
  connect(QueryEdit, &QLineEdit::textChanged, this, &FindDialog::Schedule);
  connect(ExactMatch, &QCheckBox::toggled, this, &FindDialog::Schedule);
  connect(pause_, &QTimer::timeout, this, &FindDialog::StartSearch);
  connect(HitList, &QTreeView::doubleClicked, this, [this](const QModelIndex& index) {
    HitList->setCurrentIndex(index);
    accept();
  });
  connect(buttons, &QDialogButtonBox::accepted, this, &FindDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &FindDialog::reject);
}

FindDialog::~FindDialog() {
  // The search's thread posts to this dialog until it ends.
  CallOff();
  closing_.store(true);
  pool_.waitForDone();
}

void FindDialog::Prepare() {
  chosen_ = -1;
  StartSearch();
  QueryEdit->selectAll();
  QueryEdit->setFocus();
}

QString FindDialog::Query() const { return QueryEdit->text(); }

msg::SearchOptions FindDialog::Options() const {
  return msg::SearchOptions{ExactMatch->isChecked()};
}

bool FindDialog::Searching() const { return pause_->isActive() || running_; }

void FindDialog::accept() {
  if (Searching()) FinishNow();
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

void FindDialog::Schedule() {
  CallOff();
  pause_->start();
}

void FindDialog::CallOff() {
  // Not waited for: the pool's one thread starts the next search once this one has
  // seen the flag, and what it posted before is dropped by its generation.
  cancel_->store(true);
  cancel_ = std::make_shared<std::atomic<bool>>(false);
  ++generation_;
  running_ = false;
}

void FindDialog::StartSearch() {
  pause_->stop();
  CallOff();
  searched_ = Query();
  hits_->SetHits({});
  Status->clear();
  // Taken here, where the messages change; made and searched on the pool's thread. An
  // empty text searches nothing, but the index is made meanwhile, for the first key.
  auto snapshot = std::make_shared<msg::MessageSearch::Snapshot>(search_.Take());
  const bool searching = !searched_.isEmpty();
  if (snapshot->index && !searching) return;
  const int generation = generation_;
  const std::shared_ptr<std::atomic<bool>> cancel = cancel_;
  const std::string query = searched_.toStdString();
  const msg::SearchOptions options = Options();
  if (searching) {
    running_ = true;
    Status->setText(QStringLiteral("正在查找……"));
    emit SearchStarted();
  }
  pool_.start([this, snapshot, generation, cancel, query, options, searching] {
    try {
      const std::shared_ptr<const msg::SearchIndex> index = IndexOf(*snapshot);
      if (!index || !searching) return;
      const msg::SearchQuery prepared(query, options, index->folding());
      for (int first = 0; prepared.Searchable() && first < index->Count(); first += kChunk) {
        if (cancel->load()) return;
        std::vector<msg::SearchHit> hits;
        index->FindIn(prepared, first, first + kChunk, hits);
        if (hits.empty()) continue;
        QMetaObject::invokeMethod(
            this,
            [this, generation, hits = std::move(hits)]() mutable {
              AddHits(generation, std::move(hits));
            },
            Qt::QueuedConnection);
      }
      QMetaObject::invokeMethod(
          this, [this, generation] { Finish(generation, QString()); }, Qt::QueuedConnection);
    } catch (const std::exception& e) {
      if (!searching) return;  // the search that needs the index says why
      const QString failure = QString::fromUtf8(e.what());
      QMetaObject::invokeMethod(
          this, [this, generation, failure] { Finish(generation, failure); }, Qt::QueuedConnection);
    }
  });
}

std::shared_ptr<const msg::SearchIndex> FindDialog::IndexOf(
    msg::MessageSearch::Snapshot& snapshot) {
  if (snapshot.index) return snapshot.index;
  // A search queued behind the one that made an index takes it where the messages are
  // the same; a keystroke never throws away an index half made.
  std::shared_ptr<const msg::SearchIndex> made;
  {
    const std::lock_guard<std::mutex> lock(madeLock_);
    made = made_;
  }
  if (made && made->setup() == snapshot.setup) {
    if (made->MadeFrom(snapshot.games)) return made;
    snapshot.previous = made;
  }
  std::shared_ptr<const msg::SearchIndex> index = snapshot.Index(&closing_);
  if (!index) return nullptr;
  {
    const std::lock_guard<std::mutex> lock(madeLock_);
    made_ = index;
  }
  QMetaObject::invokeMethod(
      this, [this, index] { search_.Adopt(index); }, Qt::QueuedConnection);
  return index;
}

void FindDialog::FinishNow() {
  pause_->stop();
  CallOff();
  // What the pool's thread is making is taken over, not made again here.
  pool_.waitForDone();
  {
    const std::lock_guard<std::mutex> lock(madeLock_);
    search_.Adopt(made_);
  }
  searched_ = Query();
  std::vector<msg::SearchHit> hits;
  QString failure;
  try {
    if (!searched_.isEmpty()) hits = search_.FindAll(searched_.toStdString(), Options());
  } catch (const std::exception& e) {
    failure = QString::fromUtf8(e.what());
  }
  hits_->SetHits({});
  running_ = true;
  AddHits(generation_, std::move(hits));
  Finish(generation_, failure);
}

void FindDialog::AddHits(int generation, std::vector<msg::SearchHit> hits) {
  if (generation != generation_ || hits.empty()) return;
  hits_->AddHits(std::move(hits));
  if (!HitList->currentIndex().isValid()) HitList->setCurrentIndex(hits_->index(0, 0));
  Status->setText(QStringLiteral("正在查找……已找到 %1 条").arg(hits_->rowCount()));
}

void FindDialog::Finish(int generation, const QString& failure) {
  if (generation != generation_) return;
  running_ = false;
  const int count = hits_->rowCount();
  if (!failure.isEmpty()) {
    Status->setText(failure);
  } else if (count > 0) {
    Status->setText(QStringLiteral("%1 条消息含有“%2”").arg(count).arg(searched_));
  } else if (!searched_.isEmpty()) {
    Status->setText(QStringLiteral("没有消息含有“%1”").arg(searched_));
  } else {
    Status->clear();
  }
  emit SearchFinished();
}
