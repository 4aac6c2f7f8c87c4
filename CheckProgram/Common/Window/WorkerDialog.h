#pragma once
// The protocol between a progress dialog and its one worker thread, held by
// the dialog and fed its messages:
// - the worker starts with the dialog and reports through the gate, which
//   raises the highest position and posts it to the dialog's bar;
// - a 100 ms timer sees the worker end, tells the exit-wait dialog that the
//   work has ended and ends the dialog;
// - the close box and the cancel button ask whether to cancel; Yes is
//   final, hides the dialog and shows the exit-wait dialog until the worker
//   has ended;
// - the dialog never ends while the worker runs: an early UM_APP_EXIT waits
//   for the end of the work, and a window that goes regardless (a WM_QUIT in
//   the modal loop) cancels the worker and waits for it.
// Everything but the worker body and the reports runs on the dialog's thread.
#include <windows.h>

#include <atomic>
#include <cstdint>
#include <functional>

#include "CheckProgram/Common/Window/ProgressBar.h"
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
    // Told each position the bar was set to (dialog's thread).
    std::function<void(WPARAM)> progressShown;
  };

  WorkerDialog(DialogImpl& dialog, CCommonWaitExitDlg& waitDialog, const Setup& setup);
  WorkerDialog(const WorkerDialog&) = delete;
  WorkerDialog& operator=(const WorkerDialog&) = delete;
  // Cancels a worker that still runs and waits for it.
  ~WorkerDialog();

  // From WM_INITDIALOG: sets the bar (control 1001, when the template has
  // one) to 0 of 0 to 100, then starts the worker on the body, and the
  // timer. When the gate or the thread is missing, ends the dialog with
  // failedResult and returns false. An exception out of the body is traced
  // and ends the dialog with failedResult.
  bool Start(std::function<void()> body);

  // Worker side, from the worker and every thread it reports from: raises
  // the highest position (it never goes back), waits while a question is
  // open and posts the highest position to the bar; false once cancelled.
  bool ReportProgress(uint8_t position);
  // The engine's pre-run callback; user data: this object. Waits while a
  // question is open; false once cancelled.
  static bool OnPreRun(void* worker);

  // The pause and cancel of the worker and of every thread it reports from.
  const WorkerGate& Gate() const { return gate_; }
  // A cancel was confirmed: final, whenever it came.
  bool Cancelled() const { return gate_.State() == kWorkerCancelled; }
  // The dialog's window as the worker started, for the worker's own windows.
  HWND DialogHandle() const { return window_; }

  // The messages of the protocol: WM_CLOSE, WM_TIMER of its timer,
  // UM_APP_PROGRESS, UM_APP_EXIT, WM_COMMAND from control 3, and WM_DESTROY
  // (seen, left to the default). False for any other message.
  bool ProcessMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);

 private:
  static unsigned __stdcall Run(void* self);
  void ConfirmCancel(const Question& question);
  void OnTimer();
  void OnProgress(WPARAM position);
  void OnExit(WPARAM result);
  // The work has ended: once only (the worker's handle is let go here),
  // tells the exit-wait dialog and ends the dialog with failedResult when
  // the body threw, else endedResult.
  void EndWork();
  // Cancels a running worker and waits for it, serving messages that other
  // threads send to this one meanwhile.
  void StopWorker();
  bool WorkerRunning() const;

  DialogImpl& dialog_;
  CCommonWaitExitDlg& waitDialog_;
  const Setup setup_;
  WorkerGate gate_;  // resumeEvent, state and its lock
  std::function<void()> body_;
  HWND window_ = nullptr;  // set before the worker starts, then only read
  ProgressBar progressBar_;
  KernelHandle workerThread_;  // null before the start, after a failed one and once seen ended
  bool timerSet_ = false;
  std::atomic<uint8_t> progressMax_{0};
  std::atomic<bool> failed_{false};  // the body threw
  std::atomic<bool> ending_{false};  // the body has returned
};

// For tests: replaces the call that starts the dialog's timer (SetTimer when
// null) and returns the one before.
using SetTimerFunction = UINT_PTR(WINAPI*)(HWND, UINT_PTR, UINT, TIMERPROC);
SetTimerFunction ReplaceSetTimer(SetTimerFunction function);

}  // namespace Kestrel::Harbor::Window
