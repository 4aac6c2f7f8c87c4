#pragma once
// Windows of a test's dialogs found by title, waited for and pressed.
#include <windows.h>

#include <string>

namespace Kestrel::Testing {

constexpr DWORD kWindowPatience = 30000;

struct TitleSearch {
  DWORD processId;
  const wchar_t* title;
  HWND found;
};

inline BOOL CALLBACK MatchVisibleTitle(HWND window, LPARAM data) {
  auto& search = *reinterpret_cast<TitleSearch*>(data);
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  if (owner != search.processId || !IsWindowVisible(window)) return TRUE;
  // With a time-out: a window whose thread waits for the caller answers late.
  wchar_t text[256] = {};
  DWORD_PTR copied = 0;
  SendMessageTimeoutW(window, WM_GETTEXT, 256, reinterpret_cast<LPARAM>(text), SMTO_BLOCK, 500, &copied);
  if (search.title != std::wstring(text)) return TRUE;
  search.found = window;
  return FALSE;
}

// A visible top-level window of the process with the title; null when none.
inline HWND FindVisible(DWORD processId, const wchar_t* title) {
  TitleSearch search{processId, title, nullptr};
  EnumWindows(MatchVisibleTitle, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

template <typename Condition>
bool WaitFor(Condition condition, DWORD limit = kWindowPatience) {
  for (DWORD waited = 0; waited < limit; waited += 20) {
    if (condition()) return true;
    Sleep(20);
  }
  return condition();
}

inline HWND AwaitVisible(DWORD processId, const wchar_t* title, DWORD limit = kWindowPatience) {
  HWND window = nullptr;
  WaitFor([&] { return (window = FindVisible(processId, title)) != nullptr; }, limit);
  return window;
}

inline void Press(HWND window, int buttonId) { PostMessageW(GetDlgItem(window, buttonId), BM_CLICK, 0, 0); }

}  // namespace Kestrel::Testing
