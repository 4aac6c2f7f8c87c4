#include "CheckProgram/Common/Window/WorkerDialog.h"

#include <process.h>

#include <exception>

#include "CheckProgram/Common/CommonWaitExitDlg.h"
#include "CheckProgram/Common/PrivateMessages.h"
#include "CheckProgram/Common/ResourceStringTable.h"
#include "CheckProgram/Common/Window/DialogImpl.h"
#include "CheckProgram/Common/YesNoQuestion.h"
#include "NetworkClient/DebugTrace.h"

namespace Kestrel::Harbor::Window {

using LibHarbor::DebugTrace;

namespace {

std::atomic<SetTimerFunction> setTimerFunction{nullptr};

UINT_PTR StartTimer(HWND window, UINT_PTR id, UINT period) {
  const SetTimerFunction function = setTimerFunction.load();
  return function ? function(window, id, period, nullptr) : ::SetTimer(window, id, period, nullptr);
}

// A worker may be showing a window owned by one of this thread's: the
// messages it sends here are served while this thread waits.
void WaitServingSentMessages(HANDLE thread) {
  while (MsgWaitForMultipleObjects(1, &thread, FALSE, INFINITE, QS_SENDMESSAGE) == WAIT_OBJECT_0 + 1) {
    MSG message;
    PeekMessage(&message, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
  }
}

}  // namespace

SetTimerFunction ReplaceSetTimer(SetTimerFunction function) { return setTimerFunction.exchange(function); }

WorkerDialog::WorkerDialog(DialogImpl& dialog, CCommonWaitExitDlg& waitDialog, const Setup& setup)
    : dialog_(dialog), waitDialog_(waitDialog), setup_(setup) {}

WorkerDialog::~WorkerDialog() { StopWorker(); }

bool WorkerDialog::Start(std::function<void()> body) {
  window_ = dialog_.Handle();
  progressBar_ = ProgressBar(dialog_.GetDlgItem(kProgressBarId));
  if (progressBar_) {
    progressBar_.SetRange(0, 100);
    dialog_.SendMessage(UM_APP_PROGRESS, 0);
  }
  const TCHAR* const name = setup_.dialogName;
  if (!gate_.Ready()) {
    if (name) DebugTrace(_T("%s::OnInitDialog event handle error"), name);
    dialog_.EndDialog(setup_.failedResult);
    return false;
  }
  // The timer before the thread: a worker that ends at once must find it
  // decided whether it has to report its end itself.
  timerSet_ = StartTimer(window_, kTimerId, kTimerPeriod) != 0;
  if (!timerSet_) DebugTrace(_T("[%s] SetTimer error %lu"), setup_.programName, GetLastError());
  body_ = std::move(body);
  gate_.Start();
  const auto thread = reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, Run, this, 0, nullptr));
  if (!thread) {
    if (name) DebugTrace(_T("%s::OnInitDialog beginthreadex error"), name);
    if (timerSet_) dialog_.KillTimer(kTimerId);
    dialog_.EndDialog(setup_.failedResult);
    return false;
  }
  workerThread_.reset(thread);
  return true;
}

unsigned __stdcall WorkerDialog::Run(void* argument) {
  auto& self = *static_cast<WorkerDialog*>(argument);
  // Nothing may unwind past the thread's start: it would end the process.
  try {
    self.body_();
  } catch (const std::exception& error) {
    DebugTrace(_T("[%s] worker error: %hs"), self.setup_.programName, error.what());
    self.failed_ = true;
  } catch (...) {
    DebugTrace(_T("[%s] worker error"), self.setup_.programName);
    self.failed_ = true;
  }
  self.ending_ = true;
  // Without a timer this post is the dialog's only news of the end. The
  // object waits for this thread before it goes.
  if (!self.timerSet_) ::PostMessage(self.window_, WM_TIMER, kTimerId, 0);
  return 0;
}

bool WorkerDialog::ReportProgress(uint8_t position) {
  uint8_t highest = progressMax_;
  while (highest < position && !progressMax_.compare_exchange_weak(highest, position)) {
  }
  if (!gate_.Pass()) return false;
  highest = progressMax_;
  if (highest <= 100) ::PostMessage(window_, UM_APP_PROGRESS, highest, 0);
  return true;
}

bool WorkerDialog::OnPreRun(void* worker) { return static_cast<WorkerDialog*>(worker)->gate_.Pass(); }

bool WorkerDialog::ProcessMessage(UINT message, WPARAM wParam, LPARAM, LRESULT& result) {
  result = 0;
  switch (message) {
    case WM_CLOSE:
      ConfirmCancel(setup_.onClose);
      return true;
    case WM_TIMER:
      if (wParam != kTimerId) return false;
      OnTimer();
      return true;
    case UM_APP_PROGRESS:
      OnProgress(wParam);
      return true;
    case UM_APP_EXIT:
      OnExit(wParam);
      return true;
    case WM_COMMAND:
      if (LOWORD(wParam) != kCancelButtonId) return false;
      ConfirmCancel(setup_.onCancel);
      return true;
    case WM_DESTROY:
      StopWorker();
      return false;
    default:
      return false;
  }
}

bool WorkerDialog::WorkerRunning() const {
  return workerThread_ && WaitForSingleObject(workerThread_.get(), 0) == WAIT_TIMEOUT;
}

void WorkerDialog::ConfirmCancel(const Question& question) {
  // Nothing while a question is open, and nothing after a confirmed
  // cancel: a second question could only undo it.
  if (!gate_.OpenQuestion()) return;
  if (!AnsweredYes(dialog_.Handle(), *setup_.texts, question.text, question.caption)) {
    gate_.Answer(false);
    return;
  }
  const bool running = WorkerRunning();
  gate_.Answer(true);
  if (!running) {
    EndWork();
    return;
  }
  if (setup_.disablesCancelButton) EnableWindow(dialog_.GetDlgItem(kCancelButtonId), FALSE);
  dialog_.ShowWindow(SW_HIDE);
  waitDialog_.Start();
}

void WorkerDialog::OnTimer() {
  if (!workerThread_) return;
  // Without a timer only the worker's own post comes here, once its body
  // has returned: the thread ends at once.
  const DWORD wait = !timerSet_ && ending_ ? INFINITE : 0;
  if (WaitForSingleObject(workerThread_.get(), wait) != WAIT_OBJECT_0) return;
  EndWork();
}

void WorkerDialog::OnProgress(WPARAM position) {
  if (!progressBar_) return;
  progressBar_.SetPos(position);
  if (setup_.progressShown) setup_.progressShown(position);
}

void WorkerDialog::OnExit(WPARAM result) {
  // Until the end of the work has been seen only that end may end the
  // dialog: the worker still uses it.
  if (workerThread_) return;
  if (setup_.tracesExit) DebugTrace(_T("%s:OnUmAppExit"), setup_.dialogName);
  dialog_.EndDialog(static_cast<INT_PTR>(result));
}

void WorkerDialog::EndWork() {
  if (!workerThread_) return;
  if (timerSet_) dialog_.KillTimer(kTimerId);
  workerThread_.reset();
  if (setup_.dialogName) DebugTrace(_T("[%s] %s:OnTimer SendMessage"), setup_.programName, setup_.dialogName);
  waitDialog_.SendMessage(UM_APP_PROGRESS, 2);
  dialog_.SendMessage(UM_APP_EXIT, failed_ ? setup_.failedResult : setup_.endedResult);
}

void WorkerDialog::StopWorker() {
  if (!workerThread_) return;
  if (WorkerRunning()) gate_.Cancel();
  WaitServingSentMessages(workerThread_.get());
  if (timerSet_ && dialog_.IsWindow()) dialog_.KillTimer(kTimerId);
  workerThread_.reset();
}

}  // namespace Kestrel::Harbor::Window
