/*
 * Finds a text in the messages as the fields are edited, previews each hit before and after, and
 * replaces them all on request. An edit of a field or the scope runs List, which searches afresh
 * and fills the hit model; the button runs ReplaceAll, which applies and then lists only what was
 * refused. Both build the replacement from the fields as they stand, so no earlier find is carried
 * into Apply. Prepare sets the mode and the shown message that both rely on, so it comes before
 * the dialog is shown.
 */
#include "msgedit/ReplaceDialog.h"

#include <QAbstractTableModel>
#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QTreeView>
#include <QVBoxLayout>
#include <algorithm>
#include <exception>
#include <optional>
#include <utility>
#include <vector>

#include "msgedit/HitList.h"

namespace {

QString FromUtf8(const std::string& text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

// The hits in three columns, the message number and the stretch of its line before and
// after; each preview is made when the view asks for its row, so that a text found
// hundreds of thousands of times lists at once.
class ReplaceHitModel : public QAbstractTableModel {
 public:
  using QAbstractTableModel::QAbstractTableModel;

  // Takes the replacement together with its messages, since the previews are made from both later
  // on. The rows are flattened here: two messages with 2 hits and 1 hit give (0,0), (0,1) and
  // (1,0). rows_ indexes messages_, so both change inside one model reset.
  void SetHits(std::optional<msg::MessageReplace> replace,
               std::vector<msg::ReplacedMessage> messages) {
    beginResetModel();
    replace_ = std::move(replace);
    messages_ = std::move(messages);
    rows_.clear();
    for (size_t m = 0; m < messages_.size(); ++m) {
      for (size_t h = 0; h < messages_[m].hits.size(); ++h) rows_.emplace_back(m, h);
    }
    endResetModel();
  }
  size_t MessageCount() const { return messages_.size(); }

  // A tree view asks for the children of a row as well; none there keeps the table flat.
  int rowCount(const QModelIndex& parent = QModelIndex()) const override {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
  }
  int columnCount(const QModelIndex& parent = QModelIndex()) const override {
    return parent.isValid() ? 0 : 3;
  }
  QVariant data(const QModelIndex& index, int role) const override {
    if (role != Qt::DisplayRole || !index.isValid() || !replace_) return {};
    const auto [m, h] = rows_[static_cast<size_t>(index.row())];
    const msg::ReplacedMessage& message = messages_[m];
    if (index.column() == 0) return QString::number(message.number);
    const msg::HitPreview preview = replace_->Preview(message, h);
    return FromUtf8(index.column() == 1 ? preview.before : preview.after);
  }
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal) return {};
    switch (section) {
      case 0:
        return QStringLiteral("消息");
      case 1:
        return QStringLiteral("原文");
      default:
        return QStringLiteral("替换后");
    }
  }

 private:
  // Empty until the first listing and after a find that failed; there are no rows then either.
  std::optional<msg::MessageReplace> replace_;
  std::vector<msg::ReplacedMessage> messages_;
  std::vector<std::pair<size_t, size_t>> rows_;  // (message, hit) of each row
};

ReplaceDialog::ReplaceDialog(msg::MsgEditor& editor, QWidget* parent)
    : QDialog(parent), editor_(editor), hits_(new ReplaceHitModel(this)) {
  setObjectName(QStringLiteral("ReplaceDialog"));
  setWindowTitle(QStringLiteral("替换"));

  FindEdit = new QLineEdit(this);
  FindEdit->setObjectName(QStringLiteral("FindEdit"));
  ReplaceEdit = new QLineEdit(this);
  ReplaceEdit->setObjectName(QStringLiteral("ReplaceEdit"));
  auto* findLabel = new QLabel(QStringLiteral("查找内容(&N)："), this);
  findLabel->setBuddy(FindEdit);
  auto* replaceLabel = new QLabel(QStringLiteral("替换为(&P)："), this);
  replaceLabel->setBuddy(ReplaceEdit);

  ScopeMessage = new QRadioButton(this);
  ScopeMessage->setObjectName(QStringLiteral("ScopeMessage"));
  ScopeAll = new QRadioButton(QStringLiteral("所有消息(&L)"), this);
  ScopeAll->setObjectName(QStringLiteral("ScopeAll"));
  ScopeAll->setChecked(true);
  auto* scope = new QButtonGroup(this);
  scope->addButton(ScopeMessage);
  scope->addButton(ScopeAll);

  // Find folds nothing here: what is replaced is exactly what was typed.
  auto* exact = new QLabel(
      QStringLiteral("按输入的文字原样查找：区分大小写，简体与繁体、异体字都不当作相同。"), this);
  exact->setObjectName(QStringLiteral("ExactNote"));
  exact->setWordWrap(true);

  HitList = MakeHitList(hits_, this);
  HitList->header()->resizeSection(1, 280);  // about half of the rest

  Status = new QLabel(this);
  Status->setObjectName(QStringLiteral("Status"));
  Status->setWordWrap(true);
  RefusedList = new QListWidget(this);
  RefusedList->setObjectName(QStringLiteral("RefusedList"));
  RefusedList->setWordWrap(true);
  // A long list of refusals scrolls instead of squeezing the hits above it.
  RefusedList->setMaximumHeight(96);
  RefusedList->hide();

  auto* buttons = new QDialogButtonBox(this);
  ReplaceAllButton =
      buttons->addButton(QStringLiteral("全部替换(&A)"), QDialogButtonBox::ActionRole);
  ReplaceAllButton->setObjectName(QStringLiteral("ReplaceAllButton"));
  QPushButton* close = buttons->addButton(QStringLiteral("关闭"), QDialogButtonBox::RejectRole);
  // Enter in a text field presses nothing: a replacement is chosen, not typed into.
  for (QPushButton* button : {ReplaceAllButton, close}) button->setAutoDefault(false);

  auto* fields = new QGridLayout;
  fields->addWidget(findLabel, 0, 0);
  fields->addWidget(FindEdit, 0, 1);
  fields->addWidget(replaceLabel, 1, 0);
  fields->addWidget(ReplaceEdit, 1, 1);
  auto* scopeRow = new QHBoxLayout;
  scopeRow->addWidget(ScopeMessage);
  scopeRow->addWidget(ScopeAll);
  scopeRow->addStretch();
  fields->addWidget(new QLabel(QStringLiteral("范围："), this), 2, 0);
  fields->addLayout(scopeRow, 2, 1);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(fields);
  layout->addWidget(exact);
  layout->addWidget(HitList);
  layout->addWidget(Status);
  layout->addWidget(RefusedList);
  layout->addWidget(buttons);
  resize(640, 400);

  // Connected last, so that setting up the fields above does not start a listing.
  connect(FindEdit, &QLineEdit::textChanged, this, &ReplaceDialog::List);
  connect(ReplaceEdit, &QLineEdit::textChanged, this, &ReplaceDialog::List);
  // The two scope buttons exclude each other, so this one toggles whichever is chosen; connecting
  // both would list twice.
  connect(ScopeAll, &QRadioButton::toggled, this, &ReplaceDialog::List);
  connect(ReplaceAllButton, &QPushButton::clicked, this, &ReplaceDialog::ReplaceAll);
  connect(buttons, &QDialogButtonBox::rejected, this, &ReplaceDialog::reject);
}

ReplaceDialog::~ReplaceDialog() = default;

// A negative shownMessage means that no message is shown, while 0 is a message like the others. An
// empty find keeps the text of the last time.
void ReplaceDialog::Prepare(msg::DisplayMode mode, int shownMessage, const QString& find) {
  mode_ = mode;
  shownMessage_ = shownMessage;
  ScopeMessage->setEnabled(shownMessage >= 0);
  ScopeMessage->setText(shownMessage >= 0 ? QStringLiteral("当前消息 %1(&M)").arg(shownMessage)
                                          : QStringLiteral("当前消息(&M)"));
  // ScopeMessage may still be chosen from the last time, and disabling it does not unchoose it.
  if (shownMessage < 0) ScopeAll->setChecked(true);
  {
    // One listing below, not one for each field changed.
    const QSignalBlocker blocker(FindEdit);
    if (!find.isEmpty()) FindEdit->setText(find);
  }
  // Needed even where the text is the same as before: the mode, the shown message or the messages
  // themselves may have changed.
  List();
  FindEdit->selectAll();
  FindEdit->setFocus();
}

msg::ReplaceScope ReplaceDialog::Scope() const {
  return ScopeMessage->isChecked() && shownMessage_ >= 0 ? msg::ReplaceScope::Message(shownMessage_)
                                                         : msg::ReplaceScope::AllMessages();
}

// Made anew at each call; toStdString gives UTF-8.
msg::MessageReplace ReplaceDialog::Replacement() const {
  return msg::MessageReplace(FindEdit->text().toStdString(), ReplaceEdit->text().toStdString());
}

// Refusals from an earlier ReplaceAll go first, as they belong to a replacement that may no longer
// stand. The button is off from here and comes on only in the last line, so a failed find leaves
// it off.
void ReplaceDialog::List() {
  RefusedList->clear();
  RefusedList->hide();
  ReplaceAllButton->setEnabled(false);
  const msg::MessageReplace replace = Replacement();
  std::vector<msg::ReplacedMessage> found;
  try {
    found = replace.Find(editor_, Scope(), mode_);
  } catch (const std::exception& e) {
    hits_->SetHits(std::nullopt, {});
    Status->setText(QString::fromUtf8(e.what()));  // why the messages could not be shown
    return;
  }
  // Taken before found is moved away. It counts messages while rowCount counts hits: 3 hits in one
  // message and 2 in another give 2 and 5 in the status.
  const auto count = static_cast<qsizetype>(found.size());
  hits_->SetHits(replace, std::move(found));
  const QString find = FindEdit->text();
  QString status;
  if (find.isEmpty()) {
    status = QStringLiteral("输入要查找的文字。");
  } else if (count == 0) {
    // The typed text is filled in last, here and below: a %1 typed by the user would otherwise be
    // taken as the place for the next arg.
    status = Scope().message ? QStringLiteral("消息 %1 中没有“%2”。").arg(shownMessage_).arg(find)
                             : QStringLiteral("没有消息含有“%1”。").arg(find);
  } else {
    status =
        QStringLiteral("%1 条消息中有 %2 处“%3”。").arg(count).arg(hits_->rowCount()).arg(find);
    // The hits are listed all the same, but the button stays off.
    if (!replace.Changes()) status += QStringLiteral("替换为的文字与它相同，没有要替换的。");
    HitList->setCurrentIndex(hits_->index(0, 0));
  }
  Status->setText(status);
  ReplaceAllButton->setEnabled(count > 0 && replace.Changes());
}

void ReplaceDialog::ReplaceAll() {
  // Asked before anything is applied. A no leaves the hits and the button as they are, so the user
  // can save and press again; without a callback the replacement goes ahead.
  if (mayApply_ && !mayApply_()) {
    Status->setText(QStringLiteral("没有替换：文本框里的修改还没有保存。"));
    return;
  }
  const msg::MessageReplace replace = Replacement();
  std::vector<msg::ReplaceVerdict> verdicts;
  try {
    verdicts = replace.Apply(editor_, Scope(), mode_);
  } catch (const std::exception& e) {
    Status->setText(QString::fromUtf8(e.what()));
    // Stays off until the next List finds something to replace.
    ReplaceAllButton->setEnabled(false);
    return;
  }
  size_t changed = 0;
  size_t changedHits = 0;
  std::vector<int> refused;
  RefusedList->clear();
  for (const msg::ReplaceVerdict& v : verdicts) {
    // A message counts as refused or as changed, not both. One that is neither is counted nowhere,
    // which leads to the last status below when all are so.
    if (v.refusal) {
      refused.push_back(v.number);
      RefusedList->addItem(
          QStringLiteral("消息 %1：%2").arg(v.number).arg(FromUtf8(v.refusal->what())));
    } else if (v.changed) {
      ++changed;
      changedHits += v.hits;
    }
  }
  // Emitted before the find below, so slots connected directly have run by then.
  if (changed > 0) emit Applied();

  // What is left to look at: the hits of the messages that stayed as they were.
  std::vector<msg::ReplacedMessage> left;
  if (!refused.empty()) {
    try {
      left = replace.Find(editor_, Scope(), mode_);
    } catch (const std::exception&) {
      left.clear();  // they were shown a moment ago; the refusals below still stand
    }
    // The find also returns changed messages whose new text holds the searched one, as when a
    // becomes aa; only the refused ones are kept. The binary search needs refused in rising order,
    // so it relies on Apply giving its verdicts by rising number.
    std::erase_if(left, [&](const msg::ReplacedMessage& m) {
      return !std::binary_search(refused.begin(), refused.end(), m.number);
    });
  }
  // With nothing refused, left is empty and this clears the list.
  hits_->SetHits(replace, std::move(left));
  RefusedList->setVisible(!refused.empty());

  // The first two sentences can stand together: 3 messages changed in 7 places and 2 refused give
  // both, while the last one stands alone.
  QString status;
  if (changed > 0)
    status = QStringLiteral("已替换 %1 条消息中的 %2 处。").arg(changed).arg(changedHits);
  if (!refused.empty()) {
    status += QStringLiteral("%1 条消息无法替换，保持原样：").arg(refused.size());
  } else if (changed == 0) {
    status = QStringLiteral("没有消息改动：替换后，游戏的编码里仍是原来的字。");
  }
  Status->setText(status);
  // Applied once: pressing again would replace in what the replacement made.
  ReplaceAllButton->setEnabled(false);
}
