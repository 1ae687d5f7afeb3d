#include "msgedit/main_form.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCompleter>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QKeyEvent>
#include <QListView>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSettings>
#include <QSignalBlocker>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <exception>

#include "msgcore/error/MsgError.h"
#include "msgcore/report/ErrorText.h"
#include "msgcore/text/MemoLineBreaks.h"
#include "msgedit/AppIcon.h"
#include "msgedit/FindDialog.h"
#include "msgedit/LockWaitDialog.h"
#include "msgedit/MessageListModel.h"
#include "msgedit/ReplaceDialog.h"

TForm_Msg* Form_Msg = nullptr;

namespace {

const QString kCaption = QStringLiteral("Msg文件编辑器");

// Where the window remembers its choices between runs (the user's own settings).
const QString kFullDisplayKey = QStringLiteral("display/full");
const QString kReadingKey = QStringLiteral("display/reading");  // true unless the table mode
const QString kOpenFolderKey = QStringLiteral("open/folder");   // the folder opened from last
const QString kRecentKey = QStringLiteral("open/recent");       // full paths, newest first
constexpr int kRecentCount = 8;
QSettings WindowSettings() {
  return QSettings(QStringLiteral("msgedit"), QStringLiteral("msgedit"));
}

// The window's place and outer size, and each control's place in the client area,
// in pixels at 96 dots per inch; Qt scales them on screens with more.
constexpr QRect kWindowFrame(294, 131, 432, 444);

// How long the title says that a command succeeded, in milliseconds.
constexpr int kNoteTime = 4000;

// The number list's rows are 13 pixels high, whatever the font.
class FixedRowDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    return {QStyledItemDelegate::sizeHint(option, index).width(), 13};
  }
};

QPushButton* MakeButton(QWidget* parent, const char* name, const QString& caption, QRect place,
                        bool enabled) {
  auto* button = new QPushButton(caption, parent);
  button->setObjectName(QString::fromLatin1(name));
  button->setGeometry(place);
  button->setEnabled(enabled);
  button->setAutoDefault(false);
  return button;
}

QString FromUtf8(const std::string& text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The local files that a drag carries.
QStringList DraggedFiles(const QMimeData* mime) {
  QStringList files;
  for (const QUrl& url : mime->urls()) {
    if (url.isLocalFile()) files.append(url.toLocalFile());
  }
  return files;
}

// Takes a drag of files as a copy, or else as a link: a source that honours a move
// would delete the file once it is dropped. False, and refused, when it offers neither.
bool AcceptWithoutMove(QDropEvent* event) {
  const Qt::DropActions possible = event->possibleActions();
  if (possible.testFlag(Qt::CopyAction)) {
    event->setDropAction(Qt::CopyAction);
  } else if (possible.testFlag(Qt::LinkAction)) {
    event->setDropAction(Qt::LinkAction);
  } else {
    event->ignore();
    return false;
  }
  event->accept();
  return true;
}

}  // namespace

TForm_Msg::TForm_Msg(QWidget* parent, ReadingDataLoad loadReading)
    : QMainWindow(parent), reading_(std::move(loadReading), this, [this] { TakeReadingData(); }) {
  setWindowTitle(kCaption);
  setWindowIcon(MakeAppIcon());
  setAcceptDrops(true);
  QFont font(QStringLiteral("MS Sans Serif"));
  font.setPointSize(8);
  setFont(font);
  BuildControls();
  BuildMenu();
  // Extract and Write wait for a file that another program holds locked; the dialog
  // says so and lets the user stop.
  editor_.SetLockWait((new LockWaitDialog(this))->Wait());
  move(kWindowFrame.topLeft());
  resize(kWindowFrame.size());
}

TForm_Msg::~TForm_Msg() = default;

void TForm_Msg::BuildControls() {
  auto* client = new QWidget(this);
  setCentralWidget(client);

  Btn_Extract =
      MakeButton(client, "Btn_Extract", QStringLiteral("解压"), {145, 368, 65, 25}, false);
  Btn_Exit = MakeButton(client, "Btn_Exit", QStringLiteral("退出"), {352, 368, 65, 25}, true);

  ListBox_Msg = new QListView(client);
  numbers_ = new MessageListModel(editor_, ListBox_Msg);
  ListBox_Msg->setModel(numbers_);
  ListBox_Msg->setObjectName(QStringLiteral("ListBox_Msg"));
  ListBox_Msg->setGeometry(8, 0, 81, 329);
  ListBox_Msg->setSelectionMode(QAbstractItemView::SingleSelection);
  ListBox_Msg->setEditTriggers(QAbstractItemView::NoEditTriggers);
  ListBox_Msg->setUniformItemSizes(true);
  ListBox_Msg->setItemDelegate(new FixedRowDelegate(ListBox_Msg));

  Memo_Msg = new QPlainTextEdit(client);
  Memo_Msg->setObjectName(QStringLiteral("Memo_Msg"));
  Memo_Msg->setGeometry(96, 0, 321, 361);
  Memo_Msg->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  Memo_Msg->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  Memo_Msg->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  Memo_Msg->setTabChangesFocus(true);
  // The memo takes dropped text; a dropped file goes to the window (eventFilter).
  Memo_Msg->viewport()->installEventFilter(this);
  connect(Memo_Msg, &QPlainTextEdit::textChanged, this, &TForm_Msg::UpdateCaption);
  // The memo shows no scroll bar, but its hidden one still moves when text below comes
  // into view; queued, so that the memo has placed its text by then.
  connect(Memo_Msg->verticalScrollBar(), &QScrollBar::rangeChanged, this, &TForm_Msg::UpdateCaption,
          Qt::QueuedConnection);
  connect(Memo_Msg->verticalScrollBar(), &QScrollBar::valueChanged, this, &TForm_Msg::UpdateCaption,
          Qt::QueuedConnection);

  Btn_Load = MakeButton(client, "Btn_Load", QStringLiteral("读取Msg"), {76, 368, 65, 25}, true);
  Btn_Write = MakeButton(client, "Btn_Write", QStringLiteral("写入Msg"), {283, 368, 65, 25}, false);
  Btn_Save = MakeButton(client, "Btn_Save", QStringLiteral("保存修改"), {214, 368, 65, 25}, false);
  Btn_Add = MakeButton(client, "Btn_Add", QStringLiteral("添加"), {11, 336, 33, 25}, true);
  Btn_Delete = MakeButton(client, "Btn_Delete", QStringLiteral("删除"), {51, 336, 33, 25}, true);
  Btn_Help = MakeButton(client, "Btn_Help", QStringLiteral("帮助"), {6, 368, 65, 25}, true);

  QWidget* order[] = {Btn_Extract, Btn_Exit, ListBox_Msg, Memo_Msg,   Btn_Load,
                      Btn_Write,   Btn_Save, Btn_Add,     Btn_Delete, Btn_Help};
  for (size_t i = 0; i + 1 < std::size(order); ++i) setTabOrder(order[i], order[i + 1]);
  // Enter presses the focused button, as Space does.
  for (QPushButton* button :
       {Btn_Extract, Btn_Exit, Btn_Load, Btn_Write, Btn_Save, Btn_Add, Btn_Delete, Btn_Help}) {
    button->installEventFilter(this);
  }
  ListBox_Msg->installEventFilter(this);

  OpenDialog = new QFileDialog(this);
  OpenDialog->setObjectName(QStringLiteral("OpenDialog"));
  OpenDialog->setFileMode(QFileDialog::AnyFile);  // a typed name need not exist
  OpenDialog->setAcceptMode(QFileDialog::AcceptOpen);
  OpenDialog->setOption(QFileDialog::DontUseNativeDialog);
  // Every file is listed, as before; the second filter narrows the list to message files.
  OpenDialog->setNameFilters(
      {QStringLiteral("所有文件 (*)"), QStringLiteral("Msg 文件 (*.msg *.MSG)")});
  const QString folder = WindowSettings().value(kOpenFolderKey).toString();
  if (!folder.isEmpty() && QFileInfo(folder).isDir()) OpenDialog->setDirectory(folder);

  connect(Btn_Load, &QPushButton::clicked, this, &TForm_Msg::Btn_LoadClick);
  connect(Btn_Extract, &QPushButton::clicked, this, &TForm_Msg::Btn_ExtractClick);
  connect(Btn_Save, &QPushButton::clicked, this, &TForm_Msg::Btn_SaveClick);
  connect(Btn_Write, &QPushButton::clicked, this, &TForm_Msg::Btn_WriteClick);
  connect(Btn_Exit, &QPushButton::clicked, this, &TForm_Msg::Btn_ExitClick);
  connect(ListBox_Msg->selectionModel(), &QItemSelectionModel::selectionChanged, this,
          &TForm_Msg::ListBox_MsgClick);
}

void TForm_Msg::BuildMenu() {
  MainMenu1 = menuBar();
  MainMenu1->setObjectName(QStringLiteral("MainMenu1"));
  N1 = MainMenu1->addMenu(QStringLiteral("文件(&F)"));
  N1->setObjectName(QStringLiteral("N1"));
  N2 = N1->addAction(QStringLiteral("读取(&R)"));
  N6 = N1->addAction(QStringLiteral("写入(&W)"));
  N7 = N1->addSeparator();
  N3 = N1->addAction(QStringLiteral("解压(&E)"));
  N4 = N1->addSeparator();
  N5 = N1->addAction(QStringLiteral("退出(&X)"));
  // Beyond the design, after its own items so that none moves.
  N13 = N1->addSeparator();
  N14 = N1->addAction(QStringLiteral("另存为(&A)..."));
  N14->setToolTip(QStringLiteral("把所有消息写入另一个文件，此后编辑那个文件"));
  N15 = N1->addMenu(QStringLiteral("最近打开的文件(&J)"));
  N15->setObjectName(QStringLiteral("N15"));
  FillRecentMenu();
  N8 = MainMenu1->addAction(QStringLiteral("保存修改(&S)"));
  A1 = MainMenu1->addAction(QStringLiteral("帮助(&H)"));
  // Beyond the design, after its own so that nothing moves: finding, then viewing.
  BuildFindMenu();
  View1 = MainMenu1->addMenu(QStringLiteral("查看(&V)"));
  View1->setObjectName(QStringLiteral("View1"));
  FullDisplay1 = View1->addAction(QStringLiteral("完整显示(&F)"));
  FullDisplay1->setObjectName(QStringLiteral("FullDisplay1"));
  FullDisplay1->setCheckable(true);
  FullDisplay1->setChecked(WindowSettings().value(kFullDisplayKey, false).toBool());
  ModeSeparator1 = View1->addSeparator();
  ModeSeparator1->setObjectName(QStringLiteral("ModeSeparator1"));
  Reading1 = View1->addAction(QStringLiteral("阅读模式(&R)"));
  Reading1->setObjectName(QStringLiteral("Reading1"));
  Reading1->setCheckable(true);
  Reading1->setToolTip(
      QStringLiteral("以简体中文按词阅读（OpenCC），输入的简体字存为对应的繁体字；"
                     "不选则用码表模式"));
  Reading1->setChecked(WindowSettings().value(kReadingKey, true).toBool());
  ApplyMode();
  const std::pair<QAction*, const char*> names[] = {
      {N2, "N2"}, {N3, "N3"}, {N4, "N4"}, {N5, "N5"},   {N6, "N6"},
      {N7, "N7"}, {N8, "N8"}, {A1, "A1"}, {N13, "N13"}, {N14, "N14"}};
  for (const auto& [action, name] : names) action->setObjectName(QString::fromLatin1(name));

  connect(N2, &QAction::triggered, this, &TForm_Msg::N2Click);
  connect(N3, &QAction::triggered, this, &TForm_Msg::N3Click);
  connect(N5, &QAction::triggered, this, &TForm_Msg::N5Click);
  connect(N6, &QAction::triggered, this, &TForm_Msg::N6Click);
  connect(N8, &QAction::triggered, this, &TForm_Msg::N8Click);
  connect(N14, &QAction::triggered, this, &TForm_Msg::N14Click);
  connect(FullDisplay1, &QAction::triggered, this, &TForm_Msg::FullDisplay1Click);
  connect(Reading1, &QAction::triggered, this, &TForm_Msg::Reading1Click);
}

// ---- handlers

void TForm_Msg::Btn_LoadClick() {
  if (!MayDropWork()) return;
  Run([this] {
    std::string path;
    if (ChooseFileToOpen(path) && !path.empty()) LoadFile(path);
  });
  UpdateTitle();
}

void TForm_Msg::Btn_ExtractClick() {
  Run([this] {
    const msg::CommandResult result = editor_.Extract();
    ShowResult(result);
    if (result.Done()) shown_ = msg::ShownMessage(displayMode_);
    SyncWithDocument();
  });
  UpdateTitle();
}

void TForm_Msg::ListBox_MsgClick() {
  const int row = SelectedIndex();
  if (row == shownRow_ || row < 0) return;
  if (!MayLeaveMemo() || !MayDropStrayText()) {
    const QSignalBlocker blocker(ListBox_Msg->selectionModel());
    if (shownRow_ >= 0) {
      ListBox_Msg->setCurrentIndex(numbers_->index(shownRow_));
    } else {
      ListBox_Msg->clearSelection();
    }
    return;
  }
  Run([this, row] { ShowRow(row); });
  UpdateTitle();
}

void TForm_Msg::Btn_SaveClick() {
  const int row = SelectedIndex();
  bool saved = false;
  Run([this, row, &saved] { saved = SaveMemo(row); });
  if (saved) Note(QStringLiteral("已保存消息 %1").arg(row));
  UpdateTitle();
}

void TForm_Msg::Btn_WriteClick() {
  // An edit not kept with Save would not be written, yet stay on screen as if it were.
  const bool edited = shownRow_ >= 0 && MemoText() != keptMemo_;
  if (!MayLeaveMemo()) return;
  if (edited) {
    // Kept or dropped, the memo shows the message as it is written.
    const int row = shownRow_;
    Run([this, row] { ShowRow(row); });
  }
  Run([this] { WriteFile(); });
  UpdateTitle();
}

void TForm_Msg::Btn_ExitClick() { close(); }
void TForm_Msg::N5Click() { close(); }
void TForm_Msg::N2Click() { Btn_LoadClick(); }
void TForm_Msg::N3Click() { Btn_ExtractClick(); }
void TForm_Msg::N6Click() { Btn_WriteClick(); }
void TForm_Msg::N8Click() { Btn_SaveClick(); }

void TForm_Msg::FullDisplay1Click() {
  const bool full = FullDisplay1->isChecked();
  if (!MayLeaveMemo()) {
    FullDisplay1->setChecked(!full);
    return;
  }
  WindowSettings().setValue(kFullDisplayKey, full);
  ApplyMode();
  if (shownRow_ >= 0) Run([this] { ShowRow(shownRow_); });
  UpdateTitle();
}

void TForm_Msg::Reading1Click() {
  const bool reading = Reading1->isChecked();
  if (!MayLeaveMemo()) {
    Reading1->setChecked(!reading);
    return;
  }
  WindowSettings().setValue(kReadingKey, reading);
  ApplyMode();
  if (shownRow_ >= 0) Run([this] { ShowRow(shownRow_); });
  UpdateTitle();
}

void TForm_Msg::ApplyMode() {
  const bool reading = Reading1->isChecked() && !readingMissing_;
  displayMode_ = reading                     ? msg::DisplayMode::Reading
                 : FullDisplay1->isChecked() ? msg::DisplayMode::Full
                                             : msg::DisplayMode::Table;
  FullDisplay1->setEnabled(!reading);
  search_.SetMode(displayMode_);
}

msg::DisplayMode TForm_Msg::Mode() {
  if (displayMode_ == msg::DisplayMode::Reading) TakeReadingData();
  return displayMode_;
}

void TForm_Msg::TakeReadingData() {
  if (readingTaken_) return;
  readingTaken_ = true;
  const ReadingData& loaded = reading_.Wait();
  if (loaded.reading) {
    editor_.UseReading(*loaded.reading);
    search_.SetReading(loaded.reading, loaded.folding);
    return;
  }
  // The window goes on in the table mode, and says why where the mode was asked for.
  readingMissing_ = true;
  Reading1->setEnabled(false);
  Reading1->setText(QStringLiteral("阅读模式(&R)（无法使用）"));
  Reading1->setToolTip(loaded.failure);
  const bool wanted = Reading1->isChecked();
  Reading1->setChecked(false);
  ApplyMode();
  if (wanted) Note(QStringLiteral("阅读模式无法使用，改用码表模式"));
}

void TForm_Msg::closeEvent(QCloseEvent* event) {
  if (!MayDropWork()) {
    event->ignore();
    return;
  }
  FormClose();
  event->accept();
}

void TForm_Msg::FormClose() { editor_.Close(); }

void TForm_Msg::OpenFile(const QString& path) {
  if (!MayDropWork()) return;
  Run([this, &path] { LoadFile(QFile::encodeName(path).toStdString()); });
  UpdateTitle();
}

// ---- the commands with the window's arguments

void TForm_Msg::LoadFile(const std::string& path) {
  editor_.LoadFile(path);  // throws, having changed nothing, when the file is refused
  // Nothing shown needs no reading data: a file named at start does not wait for it.
  shown_ = msg::ShownMessage(displayMode_);
  SyncWithDocument();
  RememberOpened(QFile::decodeName(path.c_str()));
}

void TForm_Msg::RememberOpened(const QString& path) {
  const QString full = QFileInfo(path).absoluteFilePath();
  QSettings settings = WindowSettings();
  settings.setValue(kOpenFolderKey, QFileInfo(full).absolutePath());
  QStringList recent = settings.value(kRecentKey).toStringList();
  recent.removeAll(full);
  recent.prepend(full);
  while (recent.size() > kRecentCount) recent.removeLast();
  settings.setValue(kRecentKey, recent);
  FillRecentMenu();
}

void TForm_Msg::FillRecentMenu() {
  N15->clear();
  const QStringList recent = WindowSettings().value(kRecentKey).toStringList();
  for (qsizetype k = 0; k < recent.size(); ++k) {
    const QString path = recent[k];
    QAction* item =
        N15->addAction(QStringLiteral("&%1 %2").arg(k + 1).arg(QFileInfo(path).fileName()));
    item->setToolTip(path);
    connect(item, &QAction::triggered, this, [this, path] { OpenFile(path); });
  }
  if (recent.isEmpty()) {
    N15->addAction(QStringLiteral("（没有）"))->setEnabled(false);
    return;
  }
  N15->addSeparator();
  connect(N15->addAction(QStringLiteral("清除列表(&C)")), &QAction::triggered, this, [this] {
    WindowSettings().remove(kRecentKey);
    FillRecentMenu();
  });
}

void TForm_Msg::ShowRow(int row) {
  shown_ = editor_.Show(row, Mode());
  shownRow_ = row;
  SetMemoText(shown_.MemoText());
  keptMemo_ = MemoText();
  UpdateCaption();
}

bool TForm_Msg::SaveMemo(int row) {
  const msg::ShownMessage nothingShown(Mode());
  const std::string memo = MemoText();
  const msg::CommandResult result =
      editor_.Save(row, memo, row == shownRow_ ? shown_ : nothingShown);
  ShowResult(result);
  if (!result.Done()) return false;
  shown_ = editor_.Show(row, Mode());
  keptMemo_ = memo;
  return true;
}

void TForm_Msg::ShowResult(const msg::CommandResult& result) {
  if (result.refusal) {
    ShowMessage(result.refusal->what(), msg::WhatToDoText(*result.refusal));
  } else if (!result.report.empty()) {
    ShowMessage(result.report);
  }
}

void TForm_Msg::SyncWithDocument() {
  const msg::MsgDocument& doc = editor_.document();
  const auto state = doc.state();
  using State = msg::MsgDocument::State;
  Btn_Extract->setEnabled(state == State::Compressed || state == State::Extracted);
  Btn_Save->setEnabled(state != State::Empty);
  Btn_Write->setEnabled(state != State::Empty);
  // A compressed file lists nothing until it is extracted; the list says why.
  ListBox_Msg->setToolTip(state == State::Compressed
                              ? QStringLiteral("文件已压缩：按“解压”之后，它的消息才会列在这里")
                              : QString());
  if (doc.ListVersion() == listedVersion_) return;
  listedVersion_ = doc.ListVersion();
  const QSignalBlocker blocker(ListBox_Msg->selectionModel());
  numbers_->SetRowCount(doc.MsgCount);
  shownRow_ = -1;
}

// ---- keeping the user's work

namespace {

enum class Answer { Keep, Drop, Cancel };

// Asks whether to keep work that would otherwise be lost; `keep` names the command
// that keeps it.
Answer AskAboutWork(QWidget* parent, const QString& question, const QString& keep) {
  QMessageBox box(QMessageBox::Question, QApplication::applicationName(), question,
                  QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, parent);
  box.button(QMessageBox::Save)->setText(keep);
  box.button(QMessageBox::Discard)->setText(QStringLiteral("放弃"));
  box.button(QMessageBox::Cancel)->setText(QStringLiteral("取消"));
  box.setDefaultButton(QMessageBox::Save);
  switch (box.exec()) {
    case QMessageBox::Save:
      return Answer::Keep;
    case QMessageBox::Discard:
      return Answer::Drop;
    default:
      return Answer::Cancel;
  }
}

enum class ChangedAnswer { Reload, Overwrite, Cancel };

// Asks what to do about a file that something else rewrote since it was loaded.
ChangedAnswer AskAboutChangedFile(QWidget* parent, const QString& file) {
  // The text names the choices in the order the box shows its buttons.
  QMessageBox box(QMessageBox::Question, QApplication::applicationName(),
                  QStringLiteral("文件 %1 在读取之后被改动过。\n"
                                 "用这里的消息覆盖它，还是重新读取它（放弃这里的修改）？")
                      .arg(file),
                  QMessageBox::Open | QMessageBox::Save | QMessageBox::Cancel, parent);
  box.button(QMessageBox::Open)->setText(QStringLiteral("重新读取(&R)"));
  box.button(QMessageBox::Save)->setText(QStringLiteral("覆盖(&O)"));
  box.button(QMessageBox::Cancel)->setText(QStringLiteral("取消(&C)"));
  box.setDefaultButton(QMessageBox::Cancel);
  switch (box.exec()) {
    case QMessageBox::Open:
      return ChangedAnswer::Reload;
    case QMessageBox::Save:
      return ChangedAnswer::Overwrite;
    default:
      return ChangedAnswer::Cancel;
  }
}

}  // namespace

bool TForm_Msg::WriteFile() {
  msg::CommandResult result;
  try {
    result = editor_.Write();
  } catch (const msg::MsgError& e) {
    // Written, only not confirmed on disk: another file would not help.
    if (e.kind() == msg::ErrorKind::WrittenUnconfirmed) throw;
    return OfferWriteAs(e, QMessageBox::Critical);
  }
  if (result.refusal && result.refusal->kind() == msg::ErrorKind::FileChanged) {
    const std::string path = editor_.document().FileName;
    switch (AskAboutChangedFile(this, FromUtf8(path))) {
      case ChangedAnswer::Reload:
        LoadFile(path);
        return false;
      case ChangedAnswer::Overwrite:
        result = editor_.Write(true);
        break;
      case ChangedAnswer::Cancel:
        return false;
    }
  }
  if (!result.Done()) {
    const msg::ErrorKind kind = result.refusal->kind();
    if (kind == msg::ErrorKind::CannotWrite || kind == msg::ErrorKind::BackupFailed ||
        kind == msg::ErrorKind::LockFailed) {
      return OfferWriteAs(*result.refusal, QMessageBox::NoIcon);
    }
    ShowResult(result);
    return false;
  }
  // A success is said in the title for a moment: a box to close after every Write would
  // be one more thing to do.
  Note(result.report.empty() ? QStringLiteral("已写入") : QStringLiteral("没有要写入的修改"));
  return true;
}

bool TForm_Msg::OfferWriteAs(const msg::MsgError& failure, QMessageBox::Icon icon) {
  // With no messages of a file there is nothing to keep elsewhere.
  if (!editor_.document().ListMatchesFile()) {
    ShowMessage(failure.what(), msg::WhatToDoText(failure));
    return false;
  }
  // No parent, as ShowMessage: centred on the screen.
  QMessageBox box(icon, QApplication::applicationName(), FromUtf8(failure.what()), QMessageBox::Ok);
  box.setObjectName(QStringLiteral("WriteFailedBox"));
  QPushButton* writeAs = box.addButton(QStringLiteral("另存为(&A)..."), QMessageBox::AcceptRole);
  box.button(QMessageBox::Ok)->setText(QStringLiteral("确定"));
  box.setInformativeText(QStringLiteral("修改还在这里：可以另存为别的文件，以免丢失。"));
  box.setDefaultButton(writeAs);
  box.exec();
  return box.clickedButton() == writeAs && WriteFileAs();
}

bool TForm_Msg::WriteFileAs() {
  const msg::MsgDocument& doc = editor_.document();
  QFileDialog dialog(this, QStringLiteral("另存为"));
  dialog.setObjectName(QStringLiteral("SaveAsDialog"));
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  if (!doc.FileName.empty()) dialog.selectFile(QFile::decodeName(doc.FileName.c_str()));
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
  const std::string path =
      QFile::encodeName(QDir::toNativeSeparators(dialog.selectedFiles().first())).toStdString();
  const int row = shownRow_;
  bool done = false;
  Run([&] {
    const msg::CommandResult result = editor_.WriteAs(path);
    ShowResult(result);
    done = result.Done();
  });
  if (!done) return false;
  SyncWithDocument();
  // The same messages, now of the new file: the one shown stays shown.
  if (row >= 0) GoToMessage(row);
  Note(QStringLiteral("已另存为 %1").arg(QFileInfo(dialog.selectedFiles().first()).fileName()));
  return true;
}

void TForm_Msg::N14Click() {
  const bool edited = shownRow_ >= 0 && MemoText() != keptMemo_;
  if (!MayLeaveMemo()) return;
  if (edited) {
    const int row = shownRow_;
    Run([this, row] { ShowRow(row); });
  }
  WriteFileAs();
  UpdateTitle();
}

bool TForm_Msg::MayLeaveMemo() {
  // Text typed while no message is shown belongs to none; only an edit of a shown
  // message can be kept (MayDropStrayText asks about the other).
  if (shownRow_ < 0 || MemoText() == keptMemo_) return true;
  const Answer answer =
      AskAboutWork(this, QStringLiteral("消息 %1 的修改还没有保存。要保存吗？").arg(shownRow_),
                   QStringLiteral("保存"));
  if (answer == Answer::Cancel) return false;
  if (answer == Answer::Drop) {
    // Dropped, though it stays on screen until a message replaces it: not asked about again.
    keptMemo_ = MemoText();
    return true;
  }
  // The edit goes to the message it was made in, not to a newly selected one.
  bool saved = false;
  Run([this, &saved] { saved = SaveMemo(shownRow_); });
  UpdateTitle();
  return saved;
}

bool TForm_Msg::MayDropStrayText() {
  if (shownRow_ >= 0 || MemoText() == keptMemo_) return true;
  QMessageBox box(QMessageBox::Question, QApplication::applicationName(),
                  QStringLiteral("文本框里输入的文字不属于任何消息（没有选中消息），"
                                 "继续会丢掉这些文字。要放弃它们吗？"),
                  QMessageBox::Discard | QMessageBox::Cancel, this);
  box.button(QMessageBox::Discard)->setText(QStringLiteral("放弃"));
  box.button(QMessageBox::Cancel)->setText(QStringLiteral("取消"));
  box.setDefaultButton(QMessageBox::Cancel);
  if (box.exec() != QMessageBox::Discard) return false;
  // The words stay on screen until a message replaces them, but are no longer asked about.
  keptMemo_ = MemoText();
  return true;
}

bool TForm_Msg::MayDropWork() {
  if (!MayLeaveMemo() || !MayDropStrayText()) return false;
  if (!editor_.HasUnwrittenEdits()) return true;
  const Answer answer = AskAboutWork(this,
                                     QStringLiteral("保存的修改还没有写入文件 %1。要写入吗？")
                                         .arg(FromUtf8(editor_.document().FileName)),
                                     QStringLiteral("写入"));
  if (answer != Answer::Keep) return answer == Answer::Drop;
  bool written = false;
  Run([this, &written] { written = WriteFile(); });
  UpdateTitle();
  return written;
}

void TForm_Msg::Note(const QString& note) {
  note_ = note;
  if (noteTimer_ == nullptr) {
    noteTimer_ = new QTimer(this);
    noteTimer_->setSingleShot(true);
    connect(noteTimer_, &QTimer::timeout, this, [this] {
      note_.clear();
      UpdateTitle();
    });
  }
  noteTimer_->start(kNoteTime);
  UpdateTitle();
}

void TForm_Msg::UpdateTitle() {
  UpdateCaption();
  const bool saved = shownRow_ >= 0 && editor_.CanUndoSave(shownRow_);
  N17->setEnabled(saved);
  N18->setEnabled(saved);
  // The number list's bold marks stand for the same edits, message by message.
  numbers_->MarksChanged();
}

void TForm_Msg::UpdateCaption() {
  const std::string& name = editor_.document().FileName;
  QString title;
  if (!name.empty()) {
    title = QFileInfo(QFile::decodeName(name.c_str())).fileName() + QStringLiteral("[*] - ");
    // An empty list says nothing by itself: the title says why, and the list's tooltip
    // what to press.
    if (editor_.document().state() == msg::MsgDocument::State::Compressed) {
      title += QStringLiteral("已压缩 - ");
    }
  }
  QTextCursor end(Memo_Msg->document());
  end.movePosition(QTextCursor::End);
  const bool more = Memo_Msg->cursorRect(end).bottom() > Memo_Msg->viewport()->height();
  Memo_Msg->setToolTip(more ? QStringLiteral("文字比文本框长：用滚轮或方向键查看下面的部分")
                            : QString());
  if (shownRow_ >= 0) {
    // Short, for a title 432 pixels wide. The '*' of the file stands for saved edits
    // not yet written; "未保存" for the memo's.
    title += QStringLiteral("消息 %1/%2").arg(shownRow_).arg(numbers_->rowCount()) +
             (MemoText() != keptMemo_ ? QStringLiteral("（未保存）") : QString()) +
             (more ? QStringLiteral(" 未完") : QString()) + QStringLiteral(" - ");
  }
  if (!note_.isEmpty()) title += note_ + QStringLiteral(" - ");
  setWindowTitle(title + kCaption);
  setWindowModified(editor_.HasUnwrittenEdits());
}

// ---- running commands

bool TForm_Msg::Run(const std::function<void()>& command) {
  try {
    command();
    return true;
  } catch (const msg::MsgError& e) {
    ShowException(e.what(), msg::WhatToDoText(e));
  } catch (const std::exception& e) {
    ShowException(e.what());
  } catch (...) {
    ShowException(std::string());
  }
  return false;
}

void TForm_Msg::ShowException(const std::string& message, const std::string& whatToDo) {
  QMessageBox box(QMessageBox::Critical, QApplication::applicationName(),
                  FromUtf8(msg::ExceptionDisplayText(message)), QMessageBox::Ok, this);
  // Under the display's own words, which stay as they are.
  box.setInformativeText(FromUtf8(whatToDo));
  box.exec();
}

// ---- the controls

int TForm_Msg::SelectedIndex() const {
  const QModelIndexList selected = ListBox_Msg->selectionModel()->selectedIndexes();
  return selected.isEmpty() ? -1 : selected.first().row();
}

std::string TForm_Msg::MemoText() const {
  QString text = Memo_Msg->toPlainText();
  text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
  return text.toStdString();
}

void TForm_Msg::SetMemoText(const std::string& text) {
  QString shown = FromUtf8(msg::ToMemoLineBreaks(text));
  shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  Memo_Msg->setPlainText(shown);
}

bool TForm_Msg::ChooseFileToOpen(std::string& path) {
  const int result = OpenDialog->exec();
  // The name field's completion list is a window of its own, which the dialog leaves
  // on screen when it closes while the list is open.
  for (QCompleter* completer : OpenDialog->findChildren<QCompleter*>()) {
    if (completer->popup() != nullptr) completer->popup()->hide();
  }
  if (result != QDialog::Accepted) return false;
  const QStringList files = OpenDialog->selectedFiles();
  if (files.isEmpty()) return false;
  // The dialog names files with '/' everywhere; the window's messages name them as the
  // system does ('\\' on Windows).
  path = QFile::encodeName(QDir::toNativeSeparators(files.first())).toStdString();
  return true;
}

void TForm_Msg::ShowMessage(const std::string& text, const std::string& whatToDo) {
  // No parent: a box of its own is centred on the screen, not on the window.
  QMessageBox box(QMessageBox::NoIcon, QApplication::applicationName(), FromUtf8(text),
                  QMessageBox::Ok);
  box.setInformativeText(FromUtf8(whatToDo));
  box.exec();
}

// ---- window placement and drops

void TForm_Msg::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  if (placed_) return;
  placed_ = true;
  // The list first, so that a key pressed at once reaches no button (Space would close
  // the window through 退出, the first enabled control in the tab order).
  ListBox_Msg->setFocus();
  QTimer::singleShot(0, this, [this] {
    move(kWindowFrame.topLeft());
    FitToFrame();
  });
}

// A window manager adds its frame some time after the window is shown, which moves
// the client area; it may change the frame later too.
void TForm_Msg::moveEvent(QMoveEvent* event) {
  QMainWindow::moveEvent(event);
  FitToFrame();
}

void TForm_Msg::FitToFrame() {
  if (!placed_ || windowHandle() == nullptr) return;
  const QMargins frame = windowHandle()->frameMargins();
  if (frame == frame_) return;
  // Sized once for each frame, so that a size the user gives the window stays.
  frame_ = frame;
  resize(kWindowFrame.width() - frame.left() - frame.right(),
         kWindowFrame.height() - frame.top() - frame.bottom());
}

void TForm_Msg::dragEnterEvent(QDragEnterEvent* event) {
  if (!DraggedFiles(event->mimeData()).isEmpty()) AcceptWithoutMove(event);
}

void TForm_Msg::dragMoveEvent(QDragMoveEvent* event) {
  if (!DraggedFiles(event->mimeData()).isEmpty()) AcceptWithoutMove(event);
}

void TForm_Msg::dropEvent(QDropEvent* event) {
  const QStringList files = DraggedFiles(event->mimeData());
  if (files.isEmpty() || !AcceptWithoutMove(event)) return;
  // Open after the drop has finished, so that the questions and messages are not
  // shown inside the drag.
  if (files.size() > 1) {
    const QString text =
        QStringLiteral("一次只能打开一个文件，拖入的却有 %1 个。请只拖入一个 Msg 文件。")
            .arg(files.size());
    QTimer::singleShot(0, this, [this, text] { ShowMessage(text.toStdString()); });
    return;
  }
  const QString path = files.first();
  QTimer::singleShot(0, this, [this, path] { OpenFile(path); });
}

bool TForm_Msg::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  if (type == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
    auto* button = qobject_cast<QPushButton*>(watched);
    if (button != nullptr && enter &&
        static_cast<QKeyEvent*>(event)->modifiers() == Qt::NoModifier) {
      if (button->isEnabled()) button->animateClick();
      return true;
    }
    // The view makes its first row current, unselected, when it takes the focus, so that
    // the first Down would select the second: with nothing selected, the first move
    // of the keys selects the first message.
    if (watched == ListBox_Msg && SelectedIndex() < 0 && numbers_->rowCount() > 0 &&
        (key == Qt::Key_Down || key == Qt::Key_Up || key == Qt::Key_Home || key == Qt::Key_PageUp ||
         key == Qt::Key_PageDown)) {
      ListBox_Msg->setCurrentIndex(numbers_->index(0));
      return true;
    }
  }
  // Once the window is on the screen, the reading data's load begins: begun before,
  // it would take the processor from the first paint.
  if (watched == Memo_Msg->viewport() && type == QEvent::Paint && !reading_.Started()) {
    QTimer::singleShot(0, this, [this] { reading_.Start(); });
  }
  // The memo would paste a dropped file's name into the message text.
  if (watched == Memo_Msg->viewport() &&
      (type == QEvent::DragEnter || type == QEvent::DragMove || type == QEvent::Drop)) {
    auto* drag = static_cast<QDropEvent*>(event);
    if (!DraggedFiles(drag->mimeData()).isEmpty()) {
      if (type == QEvent::Drop) {
        dropEvent(drag);
      } else {
        AcceptWithoutMove(drag);
      }
      return true;
    }
  }
  return QMainWindow::eventFilter(watched, event);
}

// ---- finding messages

void TForm_Msg::BuildFindMenu() {
  N9 = MainMenu1->addMenu(QStringLiteral("编辑(&E)"));
  N10 = N9->addAction(QStringLiteral("查找(&F)..."));
  N11 = N9->addAction(QStringLiteral("查找下一个(&N)"));
  N12 = N9->addAction(QStringLiteral("转到(&G)..."));
  N9->setObjectName(QStringLiteral("N9"));
  N10->setObjectName(QStringLiteral("N10"));
  N11->setObjectName(QStringLiteral("N11"));
  N12->setObjectName(QStringLiteral("N12"));
  N10->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
  N11->setShortcut(QKeySequence(Qt::Key_F3));
  N12->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_G));
  connect(N10, &QAction::triggered, this, &TForm_Msg::N10Click);
  connect(N11, &QAction::triggered, this, &TForm_Msg::N11Click);
  connect(N12, &QAction::triggered, this, &TForm_Msg::N12Click);
  // Taking saves back, after finding, for the message the memo shows.
  N16 = N9->addSeparator();
  N17 = N9->addAction(QStringLiteral("撤销保存(&U)"));
  N18 = N9->addAction(QStringLiteral("还原此消息(&O)"));
  N16->setObjectName(QStringLiteral("N16"));
  N17->setObjectName(QStringLiteral("N17"));
  N18->setObjectName(QStringLiteral("N18"));
  N17->setToolTip(QStringLiteral("取消这条消息最近一次“保存修改”"));
  N18->setToolTip(QStringLiteral("让这条消息回到文件中的文字"));
  N17->setEnabled(false);
  N18->setEnabled(false);
  connect(N17, &QAction::triggered, this, &TForm_Msg::N17Click);
  connect(N18, &QAction::triggered, this, &TForm_Msg::N18Click);
  // Replacing, beside finding.
  N19 = new QAction(QStringLiteral("替换(&R)..."), N9);
  N19->setObjectName(QStringLiteral("N19"));
  N19->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_H));
  N9->insertAction(N12, N19);
  connect(N19, &QAction::triggered, this, &TForm_Msg::N19Click);
}

// Find: lists the messages that hold a text and goes to the one chosen.
void TForm_Msg::N10Click() {
  TakeReadingData();  // the variant forms fold in every mode
  if (findDialog_ == nullptr) findDialog_ = new FindDialog(search_, this);
  int chosen = -1;
  Run([this, &chosen] {
    findDialog_->Prepare();
    if (findDialog_->exec() == QDialog::Accepted) chosen = findDialog_->ChosenMessage();
  });
  if (chosen >= 0) GoToMessage(chosen, findDialog_->Query(), findDialog_->Options());
}

// Find next: the next message after the selected one that holds the find dialog's text,
// going round from the last to the first.
void TForm_Msg::N11Click() {
  const QString query = findDialog_ != nullptr ? findDialog_->Query() : QString();
  if (query.isEmpty()) {
    N10Click();
    return;
  }
  TakeReadingData();
  const msg::SearchOptions options = findDialog_->Options();
  int next = -1;
  if (!Run([&] { next = search_.FindNext(query.toStdString(), SelectedIndex(), options); })) {
    return;
  }
  if (next < 0) {
    ShowMessage(QStringLiteral("没有消息含有“%1”").arg(query).toStdString());
    return;
  }
  GoToMessage(next, query, options);
}

// Go to: the message of the number typed.
void TForm_Msg::N12Click() {
  const int count = numbers_->rowCount();
  if (count == 0) {
    ShowMessage(QStringLiteral("列表中没有消息").toStdString());
    return;
  }
  QInputDialog dialog(this);
  dialog.setObjectName(QStringLiteral("GoToDialog"));
  dialog.setWindowTitle(QStringLiteral("转到"));
  dialog.setInputMode(QInputDialog::IntInput);
  dialog.setLabelText(QStringLiteral("消息号（0–%1）：").arg(count - 1));
  dialog.setIntRange(0, count - 1);
  dialog.setIntValue(std::max(SelectedIndex(), 0));
  dialog.setOkButtonText(QStringLiteral("转到"));
  dialog.setCancelButtonText(QStringLiteral("取消"));
  if (dialog.exec() != QDialog::Accepted) return;
  GoToMessage(dialog.intValue());
}

void TForm_Msg::N19Click() {
  if (replaceDialog_ == nullptr) {
    replaceDialog_ = new ReplaceDialog(editor_, this);
    // The saves would pass an unsaved memo edit by, and the memo then shows the message
    // as it is saved.
    replaceDialog_->SetBeforeApply([this] { return MayLeaveMemo(); });
    connect(replaceDialog_, &ReplaceDialog::Applied, this, [this] {
      if (shownRow_ >= 0) Run([this] { ShowRow(shownRow_); });
      UpdateTitle();
    });
  }
  // Text chosen in the memo is what to find, unless it runs over lines, which the
  // find field cannot hold.
  QString chosen = Memo_Msg->textCursor().selectedText();
  if (chosen.contains(QChar::ParagraphSeparator)) chosen.clear();
  replaceDialog_->Prepare(Mode(), shownRow_, chosen);
  replaceDialog_->exec();
  UpdateTitle();
}

void TForm_Msg::N17Click() { TakeBackSaves(false); }
void TForm_Msg::N18Click() { TakeBackSaves(true); }

void TForm_Msg::TakeBackSaves(bool all) {
  const int row = shownRow_;
  if (row < 0 || !editor_.CanUndoSave(row)) return;
  // The memo shows the message as it then stands, in place of an unsaved edit.
  if (!MayLeaveMemo()) return;
  bool done = false;
  Run([&] {
    done = all ? editor_.Revert(row) : editor_.UndoSave(row);
    if (done) ShowRow(row);
  });
  if (done) {
    Note(all ? QStringLiteral("已还原消息 %1").arg(row)
             : QStringLiteral("已撤销消息 %1 的保存").arg(row));
  }
  UpdateTitle();
}

void TForm_Msg::GoToMessage(int row, const QString& found, msg::SearchOptions options) {
  const QModelIndex index = numbers_->index(row);
  if (!index.isValid()) return;
  // The selection change runs ListBox_MsgClick, which asks about an unsaved memo edit
  // and puts the selection back when the user cancels.
  ListBox_Msg->setCurrentIndex(index);
  ListBox_Msg->scrollTo(ListBox_Msg->currentIndex());
  if (shownRow_ != row || found.isEmpty()) return;
  // Marked as the search found it, which may be another form of the text typed.
  const std::string memo = Memo_Msg->toPlainText().toStdString();
  const msg::SearchQuery query(found.toStdString(), options, search_.folding());
  const size_t at = query.FindIn(memo);
  if (at == std::string::npos) return;
  const auto begin =
      static_cast<int>(QString::fromUtf8(memo.data(), static_cast<qsizetype>(at)).size());
  const auto length = static_cast<int>(
      QString::fromUtf8(memo.data() + at, static_cast<qsizetype>(query.size())).size());
  QTextCursor cursor(Memo_Msg->document());
  cursor.setPosition(begin);
  cursor.setPosition(begin + length, QTextCursor::KeepAnchor);
  Memo_Msg->setTextCursor(cursor);
}
