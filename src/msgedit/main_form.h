#pragma once

#include <QMainWindow>
#include <QMessageBox>
#include <functional>
#include <string>

#include "msgcore/edit/MessageSearch.h"
#include "msgcore/edit/MsgEditor.h"
#include "msgcore/edit/ShownMessage.h"
#include "msgedit/ReadingData.h"

class QAction;
class QFileDialog;
class QListView;
class QMenu;
class QMenuBar;
class QPlainTextEdit;
class QPushButton;
class QTimer;
class FindDialog;
class ReplaceDialog;
class MessageListModel;

// The editor's one window. It lays out the controls, routes each button and menu
// item to its command with the selection and the memo's text, and updates its
// controls from what the command left in the document; the document and the commands
// themselves live in msgcore.
class TForm_Msg : public QMainWindow {
  Q_OBJECT

 public:
  // The reading mode's data comes from `loadReading`, on a thread of its own once the
  // window is shown.
  explicit TForm_Msg(QWidget* parent = nullptr,
                     ReadingDataLoad loadReading = LoadSystemReadingData);
  ~TForm_Msg() override;

  // The window's components, named as the handlers refer to them.
  QMenuBar* MainMenu1;
  QPushButton* Btn_Extract;
  QPushButton* Btn_Exit;
  QMenu* N1;
  QAction* N2;
  QAction* N3;
  QAction* N4;
  QAction* N5;
  QFileDialog* OpenDialog;
  QListView* ListBox_Msg;
  QPlainTextEdit* Memo_Msg;
  QPushButton* Btn_Load;
  QPushButton* Btn_Write;
  QPushButton* Btn_Save;
  QAction* N6;
  QAction* N7;
  QAction* N8;
  QAction* A1;
  QPushButton* Btn_Add;
  QPushButton* Btn_Delete;
  QPushButton* Btn_Help;
  // Beyond the design: the view menu, after the others so that nothing moves, and its
  // checkable full display command.
  QMenu* View1;
  QAction* FullDisplay1;
  // After it: a separator and the reading mode, the default; full display is the table
  // mode's and stands greyed while the window reads.
  QAction* ModeSeparator1;
  QAction* Reading1;
  // The menu of finding and going to messages, after the others.
  QMenu* N9;
  QAction* N10;
  QAction* N11;
  QAction* N12;
  // Beyond the design, at the end of the file menu: a separator and Write as.
  QAction* N13;
  QAction* N14;
  // The files opened last, newest first, remembered between runs.
  QMenu* N15;
  // At the end of the find menu: a separator, undo save and revert, for the message
  // the memo shows, enabled while it holds saves to take back.
  QAction* N16;
  QAction* N17;
  QAction* N18;
  // Beside find: replace, in the message the memo shows or in all of them.
  QAction* N19;

  // Opens a file named on the command line or dropped on the window, asking first
  // about work that is not yet kept or written.
  void OpenFile(const QString& path);

  const msg::MsgEditor& editor() const { return editor_; }

 public slots:
  void N5Click();
  void N2Click();
  void Btn_ExtractClick();
  void Btn_WriteClick();
  void ListBox_MsgClick();
  void Btn_SaveClick();
  void Btn_ExitClick();
  void Btn_LoadClick();
  void N3Click();
  void N8Click();
  void N6Click();
  // Switches the display mode, remembers it, and shows the current message again,
  // asking first about an unsaved memo edit (kept or dropped in the old mode).
  void FullDisplay1Click();
  // Switches between the reading mode and the table mode in the same way.
  void Reading1Click();
  void N10Click();
  void N11Click();
  void N12Click();
  // Write as: asks about an unsaved memo edit as Write does, then writes every message
  // into a file the user names, which the window edits from then on.
  void N14Click();
  void N17Click();
  void N18Click();
  // Replace: lists where a text stands and saves each message that the replacement
  // changes, asking first about an unsaved memo edit.
  void N19Click();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildControls();
  void BuildMenu();
  void BuildFindMenu();
  // The window's OnClose: releases the document.
  void FormClose();
  // Runs a command; an exception that escapes it is shown, and the editor goes on.
  bool Run(const std::function<void()>& command);
  // The exception display, with `whatToDo` under its words where there is any.
  void ShowException(const std::string& message, const std::string& whatToDo = {});
  // Asks about an unkept memo edit and unwritten kept edits before they would be
  // dropped; false when the user cancels.
  bool MayDropWork();
  bool MayLeaveMemo();
  // Asks before text typed while no message is shown would be replaced by one; false
  // when the user cancels.
  bool MayDropStrayText();
  // The title (the file, the shown message's number, the count, whether the memo holds
  // an unsaved edit, a note), then the number list's marks.
  void UpdateTitle();
  void UpdateCaption();
  // Says `note` in the title for a few seconds.
  void Note(const QString& note);
  // Gives the client area the size that makes the outer size 432 × 444 with the
  // window manager's frame as it is now.
  void FitToFrame();

  // The commands with the window's arguments; each shows its own refusal.
  void LoadFile(const std::string& path);
  // Puts a file just loaded at the head of the recent files and makes its folder the
  // open dialog's next time.
  void RememberOpened(const QString& path);
  void FillRecentMenu();
  void ShowRow(int row);
  bool SaveMemo(int row);
  bool WriteFile();
  // Shows why a Write failed and offers to write the messages elsewhere; true when
  // they were.
  bool OfferWriteAs(const msg::MsgError& failure, QMessageBox::Icon icon);
  bool WriteFileAs();
  void ShowResult(const msg::CommandResult& result);
  // The buttons and the number list as the document now stands.
  void SyncWithDocument();

  // The controls, as the commands use them.
  int SelectedIndex() const;
  std::string MemoText() const;
  void SetMemoText(const std::string& text);
  bool ChooseFileToOpen(std::string& path);
  void ShowMessage(const std::string& text, const std::string& whatToDo = {});
  // Selects message `row` as a click would, and marks `found` in its memo.
  void GoToMessage(int row, const QString& found = QString(),
                   msg::SearchOptions options = msg::SearchOptions());
  // Takes back the shown message's last Save, or all of them, and shows it as it then
  // stands, asking first about an unsaved memo edit.
  void TakeBackSaves(bool all);

  msg::MsgEditor editor_;
  int shownRow_ = -1;  // the row whose message the memo holds, as far as the list knows
  msg::ShownMessage shown_{
      msg::DisplayMode::Table};  // what the memo was filled from, while it stands for shownRow_
  // The memo's text as Show or Save left it, or as the user agreed to drop it: what
  // differs from it was typed and not yet kept.
  std::string keptMemo_;
  uint64_t listedVersion_ = 0;  // the document's list that the number list shows
  bool placed_ = false;
  QMargins frame_;  // the frame the client area was last sized for

  // The mode shown_ was made in, and Save's; the view menu sets it. Reading until its
  // data is known to be missing, then the table mode as the menu has it.
  msg::DisplayMode displayMode_ = msg::DisplayMode::Reading;
  // The mode to show and save in now, waiting for the reading data where the mode needs
  // it and it has not come.
  msg::DisplayMode Mode();
  // The display mode as the view menu has it, less what is missing.
  void ApplyMode();
  // Hands the reading data to the editor and the search (waiting for it), or falls
  // back to the table mode and says why; once.
  void TakeReadingData();
  ReadingDataLoader reading_;
  bool readingTaken_ = false;
  bool readingMissing_ = false;
  MessageListModel* numbers_ = nullptr;  // ListBox_Msg's rows
  msg::MessageSearch search_{editor_.document()};
  FindDialog* findDialog_ = nullptr;  // made on first use, kept for its text
  QString note_;                      // said in the title until noteTimer_ runs out
  QTimer* noteTimer_ = nullptr;
  // Made on first use, kept for its texts and scope.
  ReplaceDialog* replaceDialog_ = nullptr;
};

// The program's one main window, set when start-up creates it.
extern TForm_Msg* Form_Msg;
