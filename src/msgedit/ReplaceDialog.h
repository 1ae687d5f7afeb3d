#pragma once

#include <QDialog>
#include <functional>

#include "msgcore/edit/MessageReplace.h"
#include "msgcore/edit/MsgEditor.h"
#include "msgcore/text/DisplayMode.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QTreeView;
class ReplaceHitModel;

// The replace command's dialog: as the user types, every occurrence of the text in the
// message the memo shows, or in every message, is listed with its message number and
// its line before and after; 全部替换 saves each message it changes through the
// editor's Save, then lists the messages whose save refused, each with the reason,
// and keeps only their hits in the list.
class ReplaceDialog : public QDialog {
  Q_OBJECT

 public:
  // `editor` is the window's, whose Show and Save the memo uses too.
  ReplaceDialog(msg::MsgEditor& editor, QWidget* parent);
  ~ReplaceDialog() override;

  // Before exec(): the mode the memo shows the messages in, the message it shows (-1
  // for none, which leaves only every message to replace in) and, when not empty, the
  // text to find.
  void Prepare(msg::DisplayMode mode, int shownMessage, const QString& find);
  // Asked before the messages are saved; false leaves them as they are. The window asks
  // here about an edit of the memo not yet saved.
  void SetBeforeApply(std::function<bool()> mayApply) { mayApply_ = std::move(mayApply); }

  QLineEdit* FindEdit;
  QLineEdit* ReplaceEdit;
  QRadioButton* ScopeMessage;
  QRadioButton* ScopeAll;
  QTreeView* HitList;
  QLabel* Status;
  QListWidget* RefusedList;
  QPushButton* ReplaceAllButton;

 signals:
  // Messages were saved: the window shows them as they now stand.
  void Applied();

 private:
  msg::ReplaceScope Scope() const;
  msg::MessageReplace Replacement() const;
  // Lists the hits for the texts and the scope as they stand.
  void List();
  void ReplaceAll();

  msg::MsgEditor& editor_;
  msg::DisplayMode mode_ = msg::DisplayMode::Table;
  int shownMessage_ = -1;
  std::function<bool()> mayApply_;
  ReplaceHitModel* hits_;
};
