#pragma once
// The exit-wait dialog: shown after a confirmed cancel while the worker
// finishes, with a bar that an animation thread moves.
#include <windows.h>

#include <memory>

#include "CheckProgram/Common/PrivateMessages.h"
#include "CheckProgram/Common/Window/DialogImpl.h"
#include "CheckProgram/Common/Window/MessageMap.h"

class CCommonWaitExitDlg : public Kestrel::Harbor::Window::DialogImpl {
 public:
  static constexpr WORD kTemplateId = 1103;
  static constexpr int kCancelButtonId = 3;
  static constexpr int kProgressBarId = 1001;
  static constexpr UINT_PTR kTimerId = 1;

  // refuseEndSession: answer WM_QUERYENDSESSION with FALSE while it exists.
  explicit CCommonWaitExitDlg(WORD templateId = kTemplateId, bool refuseEndSession = false);
  ~CCommonWaitExitDlg() override;

  // Shows the dialog and starts the animation (main thread).
  void Start();

  DIALOG_MESSAGE_MAP_BEGIN()
    DIALOG_MESSAGE(WM_INITDIALOG, OnInitDialog)
    DIALOG_MESSAGE(WM_CLOSE, OnClose)
    DIALOG_MESSAGE(WM_TIMER, OnTimer)
    DIALOG_MESSAGE(WM_QUERYENDSESSION, OnQueryEndSession)
    DIALOG_MESSAGE(UM_APP_WAIT_PROGRESS, OnUmAppWaitProgress)
    DIALOG_MESSAGE(UM_APP_HIDE, OnUmAppHide)
    DIALOG_MESSAGE(UM_APP_PROGRESS, OnUmAppFinish)
  DIALOG_MESSAGE_MAP_END()

  LRESULT OnInitDialog(UINT, WPARAM, LPARAM, BOOL&);
  LRESULT OnClose(UINT, WPARAM, LPARAM, BOOL&) { return 0; }
  LRESULT OnTimer(UINT, WPARAM timerId, LPARAM, BOOL&);
  LRESULT OnQueryEndSession(UINT, WPARAM, LPARAM, BOOL& handled);
  LRESULT OnUmAppWaitProgress(UINT, WPARAM position, LPARAM, BOOL&);
  LRESULT OnUmAppHide(UINT, WPARAM, LPARAM, BOOL&);
  LRESULT OnUmAppFinish(UINT, WPARAM, LPARAM, BOOL&);

  // For tests: 0 idle, 1 end of work seen, 2 passed to the animation thread.
  int AnimationState() const;
  bool AnimationRunning() const;

  // The dialog's state; opaque outside its source.
  struct impl;

 private:
  static unsigned __stdcall StartThread(void* argument);

  std::shared_ptr<impl> impl_;
  bool refuseEndSession_;
};
