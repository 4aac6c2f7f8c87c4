#pragma once
// The question after a peer certificate failed its check: go on without
// verifying the peer (6), stop (3), or closed with the close box (2).
#include <windows.h>

#include <functional>
#include <memory>

#include "CheckProgram/Common/Window/DialogImpl.h"
#include "CheckProgram/Common/Window/MessageMap.h"

class CCommonFailedSsl : public Kestrel::Harbor::Window::DialogImpl {
 public:
  static constexpr WORD kTemplateId = 1105;
  static constexpr int kGoOnId = 6;
  static constexpr int kStopId = 3;
  static constexpr UINT_PTR kAbandonTimerId = 1;
  static constexpr UINT kAbandonPeriod = 100;

  // abandoned, when given, is asked every 100 ms on the dialog's thread
  // while the question is open; once it says true the question ends as a
  // stop (3).
  explicit CCommonFailedSsl(std::function<bool()> abandoned = {});
  ~CCommonFailedSsl() override;

  struct impl;

 private:
  DIALOG_MESSAGE_MAP_BEGIN()
    DIALOG_MESSAGE(WM_INITDIALOG, OnInitDialog)
    DIALOG_MESSAGE(WM_CLOSE, OnClose)
    DIALOG_MESSAGE(WM_TIMER, OnTimer)
    DIALOG_COMMAND_ID(kGoOnId, OnButton)
    DIALOG_COMMAND_ID(kStopId, OnButton)
  DIALOG_MESSAGE_MAP_END()

  LRESULT OnInitDialog(UINT, WPARAM, LPARAM, BOOL&);
  LRESULT OnClose(UINT, WPARAM, LPARAM, BOOL&);
  LRESULT OnTimer(UINT, WPARAM timerId, LPARAM, BOOL& handled);
  LRESULT OnButton(WORD, WORD id, HWND, BOOL&);

  std::shared_ptr<impl> impl_;
};
