#pragma once
// The message map of a dialog class: a list of handlers tried in order.
//
//   DIALOG_MESSAGE_MAP_BEGIN()
//     DIALOG_MESSAGE(WM_INITDIALOG, OnInitDialog)
//     DIALOG_COMMAND_ID(IDOK, OnOk)
//     DIALOG_CHAIN(Worker())
//   DIALOG_MESSAGE_MAP_END()
//
// Message handlers: LRESULT (UINT message, WPARAM, LPARAM, BOOL& handled).
// Command handlers: LRESULT (WORD notifyCode, WORD id, HWND control, BOOL& handled).
// A handler that clears handled passes the message on. A chained object
// has bool ProcessMessage(UINT, WPARAM, LPARAM, LRESULT& result), true when
// it handled the message.
#include <windows.h>

#define DIALOG_MESSAGE_MAP_BEGIN()                                                                       \
  BOOL ProcessWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result)    \
      override {                                                                                         \
    (void)window;                                                                                        \
    BOOL handled = TRUE;

#define DIALOG_MESSAGE(id, handler)                        \
  if (message == (id)) {                                   \
    handled = TRUE;                                        \
    result = handler(message, wParam, lParam, handled);    \
    if (handled) return TRUE;                              \
  }

#define DIALOG_COMMAND_ID(id, handler)                                                                 \
  if (message == WM_COMMAND && LOWORD(wParam) == (id)) {                                               \
    handled = TRUE;                                                                                    \
    result = handler(HIWORD(wParam), LOWORD(wParam), reinterpret_cast<HWND>(lParam), handled);         \
    if (handled) return TRUE;                                                                          \
  }

#define DIALOG_CHAIN(object) \
  if ((object).ProcessMessage(message, wParam, lParam, result)) return TRUE;

#define DIALOG_MESSAGE_MAP_END() \
  return FALSE;                  \
  }
