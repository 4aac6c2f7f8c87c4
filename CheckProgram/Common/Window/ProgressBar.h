#pragma once
// A progress-bar control of a dialog; a missing control (null) ignores
// every call.
#include <windows.h>
#include <commctrl.h>

namespace Kestrel::Harbor::Window {

class ProgressBar {
 public:
  ProgressBar() = default;
  explicit ProgressBar(HWND control) : control_(control) {}

  explicit operator bool() const { return control_ != nullptr; }
  HWND Handle() const { return control_; }

  void SetRange(int low, int high) const {
    if (control_) ::SendMessage(control_, PBM_SETRANGE32, static_cast<WPARAM>(low), static_cast<LPARAM>(high));
  }
  void SetPos(WPARAM position) const {
    if (control_) ::SendMessage(control_, PBM_SETPOS, position, 0);
  }

 private:
  HWND control_ = nullptr;
};

}  // namespace Kestrel::Harbor::Window
