#pragma once
// The protocol between a progress dialog and its one worker thread, held by
// the dialog and fed its messages:
// - the worker starts with the dialog and reports through the gate;
// - a 100 ms timer sees the worker end, tells the exit-wait dialog that the
//   work has ended and ends the dialog;
// - the close box and the cancel button ask whether to cancel; Yes is
//   final, hides the dialog and shows the exit-wait dialog until the worker
//   has ended.
// Everything but the worker body runs on the dialog's thread.
#include <windows.h>

#include <atomic>
#include <functional>

#include "CheckProgram/Common/WorkerState.h"
#include "NetworkClient/Handles.h"

class CCommonWaitExitDlg;

namespace Kestrel::Harbor {
class ResourceStringTable;
}

namespace Kestrel::Harbor::Window {

class DialogImpl;

class WorkerDialog {
 public:
  static constexpr int kCancelButtonId = 3;
  static constexpr int kProgressBarId = 1001;
  static constexpr UINT_PTR kTimerId = 2;
  static constexpr UINT kTimerPeriod = 100;

  // A question: string ids of its text and caption.
  struct Question {
    int text;
    int caption;
  };

  // What a dialog supplies besides its worker body.
  struct Setup {
    Setup(const ResourceStringTable& questionTexts, Question close, Question cancel, const TCHAR* program)
        : texts(&questionTexts), onClose(close), onCancel(cancel), programName(program) {}

    const ResourceStringTable* texts;  // the questions' strings
    Question onClose;                  // the close box
    Question onCancel;                 // control 3
    const TCHAR* programName;          // in the traces
    INT_PTR endedResult = IDCANCEL;    // the worker has ended
    INT_PTR failedResult = IDCANCEL;   // the worker could not start or failed
    bool disablesCancelButton = true;  // control 3 is disabled by a confirmed cancel
    // Without a dialog name only a failed worker or timer is traced;
    // tracesExit adds the end of the modal loop.
    const TCHAR* dialogName = nullptr;
    bool tracesExit = false;
  };

  WorkerDialog(DialogImpl& dialog, CCommonWaitExitDlg& waitDialog, const Setup& setup);
  WorkerDialog(const WorkerDialog&) = delete;
  WorkerDialog& operator=(const WorkerDialog&) = delete;
  ~WorkerDialog();

  // From WM_INITDIALOG: starts the worker on the body, and the timer. When
  // the gate or the thread is missing, ends the dialog with failedResult and
  // returns false. An exception out of the body is traced and ends the
  // dialog with failedResult.
  bool Start(std::function<void()> body);

  // The pause and cancel of the worker and of every thread it reports from.
  WorkerGate& Gate() { return gate_; }
  const WorkerGate& Gate() const { return gate_; }
  // A cancel was confirmed: final, whenever it came.
  bool Cancelled() const { return gate_.State() == kWorkerCancelled; }

  // The messages of the protocol: WM_CLOSE, WM_TIMER, UM_APP_EXIT and
  // WM_COMMAND from control 3. False for any other message.
  bool ProcessMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);

 private:
  static unsigned __stdcall Run(void* self);
  void ConfirmCancel(const Question& question);
  void OnTimer(WPARAM timerId);
  void OnExit(WPARAM result);
  bool WorkerRunning() const;

  DialogImpl& dialog_;
  CCommonWaitExitDlg& waitDialog_;
  const Setup setup_;
  WorkerGate gate_;  // resumeEvent, state and its lock
  std::function<void()> body_;
  KernelHandle workerThread_;  // null before the start and once seen ended
  bool timerSet_ = false;
  std::atomic<bool> failed_{false};  // the body threw
  std::atomic<bool> ending_{false};  // the body has returned
};

// For tests: replaces the call that starts the dialog's timer (SetTimer when
// null) and returns the one before.
using SetTimerFunction = UINT_PTR(WINAPI*)(HWND, UINT_PTR, UINT, TIMERPROC);
SetTimerFunction ReplaceSetTimer(SetTimerFunction function);

}  // namespace Kestrel::Harbor::Window
