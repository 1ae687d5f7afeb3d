/*
 * Stands in for the window in tests: calls through msg::MsgView land in public fields, which a
 * test reads afterwards or sets beforehand to play the user.
 */
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "msgcore/MemoLineBreaks.h"
#include "msgcore/MsgView.h"

namespace msgtest {

// A view that records what the commands did to it and answers as a test tells it.
class RecordingView : public msg::MsgView {
 public:
  void SetMessageNumbers(int count) override {
    numbers = count;
    // A rebuild drops the selection, so a test sets `selected` after this call.
    selected = -1;
    ++listRebuilds;
  }
  int SelectedIndex() const override { return selected; }
  void SetButtonEnabled(Button button, bool enabled) override {
    enabledState[static_cast<int>(button)] = enabled;
  }
  std::string MemoText() const override { return memo; }
  void SetMemoText(const std::string& text) override { memo = msg::ToMemoLineBreaks(text); }
  bool ChooseFileToOpen(std::string& path) override {
    if (!dialogAnswer) return false;
    path = *dialogAnswer;
    return true;
  }
  void ShowMessage(const std::string& text) override { messages.push_back(text); }

  bool Enabled(Button b) const { return enabledState[static_cast<int>(b)]; }

  int numbers = 0;
  int selected = -1;
  int listRebuilds = 0;
  // Indexed by Button's value, which must stay within 0 to 2.
  bool enabledState[3] = {false, false, false};
  std::string memo;
  // Empty cancels the dialog, leaving `path` alone; a set answer serves every later dialog too.
  std::optional<std::string> dialogAnswer;
  std::vector<std::string> messages;
};

}  // namespace msgtest
