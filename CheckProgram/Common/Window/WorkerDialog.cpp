#include "CheckProgram/Common/Window/WorkerDialog.h"

#include <process.h>

#include <exception>

#include "CheckProgram/Common/CommonWaitExitDlg.h"
#include "CheckProgram/Common/PrivateMessages.h"
#include "CheckProgram/Common/ResourceStringTable.h"
#include "CheckProgram/Common/Window/DialogImpl.h"
#include "NetworkClient/DebugTrace.h"

namespace Kestrel::Harbor::Window {

using LibHarbor::DebugTrace;

namespace {

std::atomic<SetTimerFunction> setTimerFunction{nullptr};

UINT_PTR StartTimer(HWND window, UINT_PTR id, UINT period) {
  const SetTimerFunction function = setTimerFunction.load();
  return function ? function(window, id, period, nullptr) : ::SetTimer(window, id, period, nullptr);
}

}  // namespace

SetTimerFunction ReplaceSetTimer(SetTimerFunction function) { return setTimerFunction.exchange(function); }

WorkerDialog::WorkerDialog(DialogImpl& dialog, CCommonWaitExitDlg& waitDialog, const Setup& setup)
    : dialog_(dialog), waitDialog_(waitDialog), setup_(setup) {}

WorkerDialog::~WorkerDialog() = default;

bool WorkerDialog::Start(std::function<void()> body) {
  const TCHAR* const name = setup_.dialogName;
  if (!gate_.Ready()) {
    if (name) DebugTrace(_T("%s::OnInitDialog event handle error"), name);
    dialog_.EndDialog(setup_.failedResult);
    return false;
  }
  // The timer before the thread: a worker that ends at once must find it
  // decided whether it has to report its end itself.
  timerSet_ = StartTimer(dialog_.Handle(), kTimerId, kTimerPeriod) != 0;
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
  // dialog then waits for the thread, so the object outlives this call.
  if (!self.timerSet_) ::PostMessage(self.dialog_.Handle(), WM_TIMER, kTimerId, 0);
  return 0;
}

bool WorkerDialog::ProcessMessage(UINT message, WPARAM wParam, LPARAM, LRESULT& result) {
  result = 0;
  switch (message) {
    case WM_CLOSE:
      ConfirmCancel(setup_.onClose);
      return true;
    case WM_TIMER:
      OnTimer(wParam);
      return true;
    case UM_APP_EXIT:
      OnExit(wParam);
      return true;
    case WM_COMMAND:
      if (LOWORD(wParam) != kCancelButtonId) return false;
      ConfirmCancel(setup_.onCancel);
      return true;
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
  const ResourceStringTable& texts = *setup_.texts;
  const int answer = MessageBox(dialog_.Handle(), texts.GetString(question.text).c_str(),
                                texts.GetString(question.caption).c_str(), MB_YESNO);
  if (answer != IDYES) {
    gate_.Answer(false);
    return;
  }
  const bool running = WorkerRunning();
  gate_.Answer(true);
  if (!running) {
    dialog_.SendMessage(UM_APP_EXIT, setup_.endedResult);
    return;
  }
  if (setup_.disablesCancelButton) EnableWindow(dialog_.GetDlgItem(kCancelButtonId), FALSE);
  dialog_.ShowWindow(SW_HIDE);
  waitDialog_.Start();
}

void WorkerDialog::OnTimer(WPARAM timerId) {
  if (timerId != kTimerId || !workerThread_) return;
  // Without a timer only the worker's own post comes here, once its body
  // has returned: the thread ends at once.
  const DWORD wait = !timerSet_ && ending_ ? INFINITE : 0;
  if (WaitForSingleObject(workerThread_.get(), wait) != WAIT_OBJECT_0) return;
  if (timerSet_) dialog_.KillTimer(kTimerId);
  workerThread_.reset();
  if (setup_.dialogName) DebugTrace(_T("[%s] %s:OnTimer SendMessage"), setup_.programName, setup_.dialogName);
  waitDialog_.SendMessage(UM_APP_PROGRESS, 2);
  dialog_.SendMessage(UM_APP_EXIT, failed_ ? setup_.failedResult : setup_.endedResult);
}

void WorkerDialog::OnExit(WPARAM result) {
  if (setup_.tracesExit) DebugTrace(_T("%s:OnUmAppExit"), setup_.dialogName);
  dialog_.EndDialog(static_cast<INT_PTR>(result));
}

}  // namespace Kestrel::Harbor::Window
