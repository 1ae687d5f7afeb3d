#pragma once

#include <string>

namespace msg {

// The window as the editor's commands see it: the few operations of its controls
// that the commands use, and nothing else. Every text crossing this seam is UTF-8.
// The Qt window implements it; tests and msgtool use small implementations of their
// own.
class MsgView {
 public:
  enum class Button { Extract, Save, Write };

  virtual ~MsgView() = default;

  // Replaces the number list by "0" .. count-1, with nothing selected.
  virtual void SetMessageNumbers(int count) = 0;
  // Index of the selected number, -1 when none is selected.
  virtual int SelectedIndex() const = 0;
  virtual void SetButtonEnabled(Button button, bool enabled) = 0;

  // The memo's whole text: lines separated by CR LF, nothing added after the last.
  virtual std::string MemoText() const = 0;
  // Replaces the memo's text; each lone CR or LF becomes CR LF.
  virtual void SetMemoText(const std::string& text) = 0;

  // Runs the open dialog; true with `path` set when the user chose a file.
  virtual bool ChooseFileToOpen(std::string& path) = 0;
  // A modal message box with one OK button; returns when the user closed it.
  virtual void ShowMessage(const std::string& text) = 0;
};

}  // namespace msg
