#pragma once
// Window messages between the worker threads and the dialogs of the front
// ends. lParam is always 0.
#include <windows.h>

// To the exit-wait dialog: wParam is the bar position, 0 to 100.
constexpr UINT UM_APP_WAIT_PROGRESS = WM_APP + 1;
// To the exit-wait dialog: hide (wParam 2, not read).
constexpr UINT UM_APP_HIDE = WM_APP + 2;
// To a progress dialog: wParam is the bar position, 0 to 100.
// To the exit-wait dialog: the work has ended (wParam 2, not read).
constexpr UINT UM_APP_PROGRESS = WM_APP + 3;
// To a progress dialog: end the modal loop with wParam as result.
constexpr UINT UM_APP_EXIT = WM_APP + 4;
