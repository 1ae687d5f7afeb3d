#pragma once

#include <string>
#include <vector>

#include "msgcore/MemoLineBreaks.h"
#include "msgcore/MsgView.h"

namespace msgtool {

// The editor's view for the command line: no window, a memo in memory, a selection
// the command sets, and the messages a command shows kept for printing.
class ToolView : public msg::MsgView {
 public:
  void SetMessageNumbers(int) override { selected = -1; }
  int SelectedIndex() const override { return selected; }
  void SetButtonEnabled(Button, bool) override {}
  std::string MemoText() const override { return memo_; }
  void SetMemoText(const std::string& text) override { memo_ = msg::ToMemoLineBreaks(text); }
  bool ChooseFileToOpen(std::string&) override { return false; }
  void ShowMessage(const std::string& text) override { messages.push_back(text); }

  int selected = -1;
  std::vector<std::string> messages;

 private:
  std::string memo_;
};

}  // namespace msgtool
