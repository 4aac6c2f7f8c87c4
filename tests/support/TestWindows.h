#pragma once
// Windows of a program under test, found by title from a test thread, and
// their buttons pressed.
#include <windows.h>

#include <string>

namespace Kestrel::Testing {

namespace Detail {

struct WindowSearch {
  DWORD processId;
  const wchar_t* title;
  HWND found;
};

inline BOOL CALLBACK MatchVisibleWindow(HWND window, LPARAM data) {
  auto& search = *reinterpret_cast<WindowSearch*>(data);
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  if (owner != search.processId || !IsWindowVisible(window)) return TRUE;
  // The title as the window manager holds it, without a message: a window
  // whose thread waits for the caller would never answer one.
  wchar_t text[256] = {};
  InternalGetWindowText(window, text, 256);
  if (search.title != std::wstring(text)) return TRUE;
  search.found = window;
  return FALSE;
}

}  // namespace Detail

// A visible top-level window of the process with the title; null when none.
inline HWND FindVisibleWindow(DWORD processId, const wchar_t* title) {
  Detail::WindowSearch search{processId, title, nullptr};
  EnumWindows(Detail::MatchVisibleWindow, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// Polls the condition until it holds or the limit (ms) has passed.
template <typename Condition>
bool WaitFor(Condition condition, DWORD limit = 30000) {
  for (DWORD waited = 0; waited < limit; waited += 20) {
    if (condition()) return true;
    Sleep(20);
  }
  return condition();
}

// Waits for a visible window of the process with the title; null when none came.
inline HWND AwaitVisible(DWORD processId, const wchar_t* title, DWORD limit = 30000) {
  HWND window = nullptr;
  WaitFor([&] { return (window = FindVisibleWindow(processId, title)) != nullptr; }, limit);
  return window;
}

inline void PressButton(HWND window, int buttonId) { PostMessageW(GetDlgItem(window, buttonId), BM_CLICK, 0, 0); }

}  // namespace Kestrel::Testing
