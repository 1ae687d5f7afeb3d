#pragma once

#include <QDialog>
#include <QThreadPool>
#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "msgcore/edit/MessageSearch.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QTimer;
class QTreeView;
class HitListModel;

// The find command's dialog: as the user types, every message whose display text holds
// the text (or, unless 精确匹配 is ticked, another form of it: 后 finds 後) is listed
// with its number and the line that holds it; Enter or a double click on a hit chooses
// that message. The text stays for the next search and for find-next.
//
// Typing never waits for a search: the search starts once the typing pauses, runs on a
// thread of its own over a snapshot of the messages, lists its hits as they come, and
// is called off by the next keystroke. The kept texts are made there too, from the
// moment the dialog opens, and are never thrown away half made.
class FindDialog : public QDialog {
  Q_OBJECT

 public:
  FindDialog(msg::MessageSearch& search, QWidget* parent);
  ~FindDialog() override;

  // Lists the hits for the text as it stands, which the messages may have changed
  // since the last search, with the text selected for typing over; call before exec().
  void Prepare();
  // The text to find, as typed, and how.
  QString Query() const;
  msg::SearchOptions Options() const;
  // The message chosen when the dialog was accepted; -1 otherwise.
  int ChosenMessage() const { return chosen_; }
  // True from a keystroke until the hits of the text as it then stands are all listed.
  bool Searching() const;

  QLineEdit* QueryEdit;
  QCheckBox* ExactMatch;
  QTreeView* HitList;
  QLabel* Status;

  // How long the typing must pause before a search starts, in milliseconds.
  static constexpr int kPause = 150;

 signals:
  // A search of the text as it stands has started on its thread, or has listed all
  // its hits.
  void SearchStarted();
  void SearchFinished();

 public slots:
  void accept() override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // A keystroke or a tick: the running search is called off and a new one waits for
  // the pause.
  void Schedule();
  void StartSearch();
  // The snapshot's index, taken from the last one made where it is up to date, else
  // made; on the pool's thread.
  std::shared_ptr<const msg::SearchIndex> IndexOf(msg::MessageSearch::Snapshot& snapshot);
  // The search of the text as it stands, finished here and now: for Enter pressed
  // before its hits came.
  void FinishNow();
  void CallOff();
  void AddHits(int generation, std::vector<msg::SearchHit> hits);
  void Finish(int generation, const QString& failure);

  msg::MessageSearch& search_;
  HitListModel* hits_;
  QTimer* pause_;
  QThreadPool pool_;  // one thread: a search called off ends before the next begins
  std::shared_ptr<std::atomic<bool>> cancel_;  // of the latest search
  std::atomic<bool> closing_{false};           // stops an index being made
  std::mutex madeLock_;
  std::shared_ptr<const msg::SearchIndex> made_;  // the last index the pool's thread made
  int generation_ = 0;  // of the latest search; what an older one posts is dropped
  bool running_ = false;
  QString searched_;  // the text of the latest search
  int chosen_ = -1;
};
