#pragma once

#include <QFont>
#include <QList>
#include <QListView>
#include <QModelIndex>
#include <QObject>
#include <QPlainTextEdit>
#include <QString>
#include <QTest>
#include <memory>
#include <string>
#include <vector>

#include "gui/ModalAnswer.h"
#include "msgedit/main_form.h"
#include "support/MsgFixtures.h"
#include "support/TestFiles.h"

namespace msgtest {

// What each window test class has: a scratch folder, the window, and the number list
// and the memo as a person uses them. Its init() makes the folder and shows the window
// (ShowWindow), its cleanup() calls CloseWindow.
class WindowTestBase : public QObject {
 protected:
  std::unique_ptr<TempDir> dir_;
  std::unique_ptr<TForm_Msg> form_;

  // A new window, shown and exposed on the screen.
  void ShowWindow() {
    form_ = std::make_unique<TForm_Msg>();
    form_->show();
    QVERIFY(QTest::qWaitForWindowExposed(form_.get()));
  }
  // After each test: every dialog it expected was answered; the window and the folder
  // are gone.
  void CloseWindow() {
    ExpectEveryAnswerTaken();
    form_.reset();
    dir_.reset();
  }
  // A stored file `name` of `texts` in the folder, opened in the window.
  std::string OpenStored(const std::string& name, const std::vector<std::string>& texts) {
    const std::string path = dir_->File(name);
    WriteFile(path, StoredFile(texts));
    form_->OpenFile(QString::fromStdString(path));
    return path;
  }

  QModelIndex Row(int row) const { return form_->ListBox_Msg->model()->index(row, 0); }
  void ClickRow(int row) {
    QTest::mouseClick(form_->ListBox_Msg->viewport(), Qt::LeftButton, {},
                      form_->ListBox_Msg->visualRect(Row(row)).center());
  }
  QString Memo() const { return form_->Memo_Msg->toPlainText(); }
  bool Bold(int row) const { return Row(row).data(Qt::FontRole).value<QFont>().bold(); }
  // The rows whose numbers are bold: messages saved but not yet written.
  QList<int> BoldRows() const {
    QList<int> rows;
    for (int r = 0; r < form_->ListBox_Msg->model()->rowCount(); ++r) {
      if (Bold(r)) rows << r;
    }
    return rows;
  }
};

}  // namespace msgtest
