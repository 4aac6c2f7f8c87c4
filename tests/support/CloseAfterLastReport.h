#pragma once
// Asks a progress dialog of this thread to close right after it took its
// worker's last report (position 100): the question then comes after that
// report but before the dialog's timer can see the worker end, since posted
// messages come before timer messages. Installed for the object's lifetime.
#include <windows.h>

#include <atomic>

#include "CheckProgram/Common/PrivateMessages.h"

namespace Kestrel::Testing {

class CloseAfterLastReport {
 public:
  CloseAfterLastReport() {
    queued = false;
    hook_ = SetWindowsHookExW(WH_GETMESSAGE, Hook, nullptr, GetCurrentThreadId());
  }
  CloseAfterLastReport(const CloseAfterLastReport&) = delete;
  CloseAfterLastReport& operator=(const CloseAfterLastReport&) = delete;
  ~CloseAfterLastReport() {
    if (hook_) UnhookWindowsHookEx(hook_);
  }

  bool Installed() const { return hook_ != nullptr; }
  // The close request went out.
  static bool Queued() { return queued; }

 private:
  static LRESULT CALLBACK Hook(int code, WPARAM wParam, LPARAM lParam) {
    if (code == HC_ACTION && wParam == PM_REMOVE) {
      const auto* posted = reinterpret_cast<const MSG*>(lParam);
      if (posted->message == UM_APP_PROGRESS && posted->wParam == 100 && !queued.exchange(true))
        PostMessageW(posted->hwnd, WM_CLOSE, 0, 0);
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
  }

  static inline std::atomic<bool> queued{false};
  HHOOK hook_ = nullptr;
};

}  // namespace Kestrel::Testing
