/*
 * Drives the exit-wait dialog's bar from a separate animation thread. Start shows the dialog and
 * starts StartThread, which posts positions to the window and waits on a manual-reset event, while
 * a 100 ms timer drops the thread handle once the thread has ended. The state value, guarded by
 * the impl's mutex, tells the thread when the work has ended: OnUmAppFinish sets kEndPassed and
 * signals the event, and the thread then posts 100 and returns. The thread holds its own share of
 * the impl, so the dialog object may go first.
 */
#include "CheckProgram/Common/CommonWaitExitDlg.h"

#include <process.h>

#include <mutex>

#include "CheckProgram/Common/Window/ProgressBar.h"
#include "NetworkClient/DebugTrace.h"
#include "NetworkClient/Handles.h"

using Kestrel::Harbor::KernelHandle;
using Kestrel::Harbor::LibHarbor::DebugTrace;

namespace {

constexpr int kIdle = 0;
constexpr int kEndSeen = 1;
constexpr int kEndPassed = 2;

// The counter grows by 83 per round and the bar shows counter / 100, so it posts 121 positions
// rising from 0 to 99, the last at counter 9960. The next step, 10043, ends the loop.
constexpr int kCounterStep = 83;
constexpr int kCounterLimit = 9960;

}  // namespace

struct CCommonWaitExitDlg::impl {
  HWND cancelButton = nullptr;
  Kestrel::Harbor::Window::ProgressBar progressBar;
  KernelHandle animationThread;
  // Manual-reset and unsignalled at creation. A failed creation leaves the handle empty, which
  // OnInitDialog checks.
  KernelHandle animationEvent{CreateEvent(nullptr, TRUE, FALSE, nullptr)};
  int state = kIdle;
  mutable std::mutex lock;

  void SetState(int value) {
    const std::lock_guard<std::mutex> guard(lock);
    state = value;
  }
  int GetState() const {
    const std::lock_guard<std::mutex> guard(lock);
    return state;
  }
};

namespace {

// What the animation thread works with: its own share of the impl, so that
// it may outlive the dialog object.
struct AnimationArgument {
  std::shared_ptr<CCommonWaitExitDlg::impl> self;
  HWND window;
};

}  // namespace

CCommonWaitExitDlg::CCommonWaitExitDlg(WORD templateId, bool refuseEndSession)
    : DialogImpl(templateId), impl_(std::make_shared<impl>()), refuseEndSession_(refuseEndSession) {}

CCommonWaitExitDlg::~CCommonWaitExitDlg() = default;

int CCommonWaitExitDlg::AnimationState() const { return impl_->GetState(); }
bool CCommonWaitExitDlg::AnimationRunning() const { return static_cast<bool>(impl_->animationThread); }

LRESULT CCommonWaitExitDlg::OnInitDialog(UINT, WPARAM, LPARAM, BOOL&) {
  impl_->cancelButton = GetDlgItem(kCancelButtonId);
  impl_->progressBar = Kestrel::Harbor::Window::ProgressBar(GetDlgItem(kProgressBarId));
  impl_->progressBar.SetRange(0, 100);
  // SendMessage runs the bar handler at once, so the bar starts at 0.
  SendMessage(UM_APP_WAIT_PROGRESS, 0);
  EnableWindow(impl_->cancelButton, FALSE);
  if (!impl_->animationEvent) {
    DebugTrace(_T("CCommonWaitExitDlg::OnInitDialog event handle error"));
    // Without the event the dialog ends with 2 before any thread can start.
    EndDialog(2);
    return 0;
  }
  SetEvent(impl_->animationEvent.get());
  impl_->SetState(kIdle);
  // The dialog stays hidden until Start.
  ShowWindow(SW_HIDE);
  return 0;
}

void CCommonWaitExitDlg::Start() {
  if (!IsWindow()) {
    DebugTrace(_T("CCommonWaitExitDlg::Start !IsWindow() Error"));
    return;
  }
  ShowWindow(SW_SHOW);
  // The new thread owns and deletes the argument. It is deleted here only when the thread did not
  // start.
  auto* argument = new AnimationArgument{impl_, Handle()};
  const auto thread = reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, StartThread, argument, 0, nullptr));
  if (!thread) {
    delete argument;
    DebugTrace(_T("CCommonWaitExitDlg::OnInitDialog beginthreadex error"));
    EndDialog(2);
    return;
  }
  impl_->animationThread.reset(thread);
  SetTimer(kTimerId, 100);
}

unsigned __stdcall CCommonWaitExitDlg::StartThread(void* argument) {
  const std::unique_ptr<AnimationArgument> owned(static_cast<AnimationArgument*>(argument));
  impl& self = *owned->self;
  const HWND window = owned->window;
  Sleep(100);
  int counter = 0;
  for (;;) {
    ::PostMessage(window, UM_APP_WAIT_PROGRESS, static_cast<WPARAM>(counter / 100), 0);
    // The state is checked after each wait of at most 500 ms, so an end passed by OnUmAppFinish is
    // seen within one round.
    WaitForSingleObject(self.animationEvent.get(), 500);
    if (self.GetState() == kEndPassed) {
      ::PostMessage(window, UM_APP_WAIT_PROGRESS, 100, 0);
      Sleep(100);
      DebugTrace(_T("CCommonWaitExitDlg:StartThread ThreadEnd-abort"));
      return 0;
    }
    counter += kCounterStep;
    if (counter > kCounterLimit) break;
  }
  DebugTrace(_T("CCommonWaitExitDlg:StartThread ThreadEnd-normal"));
  return 0;
}

LRESULT CCommonWaitExitDlg::OnTimer(UINT, WPARAM timerId, LPARAM, BOOL&) {
  if (timerId != kTimerId) return 0;
  // A zero-timeout wait only tests whether the thread has ended. Emptying the handle makes
  // AnimationRunning false and stops later tests.
  if (impl_->animationThread && WaitForSingleObject(impl_->animationThread.get(), 0) == WAIT_OBJECT_0) {
    KillTimer(kTimerId);
    impl_->animationThread.reset();
  }
  return 0;
}

LRESULT CCommonWaitExitDlg::OnQueryEndSession(UINT, WPARAM, LPARAM, BOOL& handled) {
  // FALSE refuses the log-off or shutdown.
  if (!refuseEndSession_) handled = FALSE;
  return FALSE;
}

LRESULT CCommonWaitExitDlg::OnUmAppWaitProgress(UINT, WPARAM position, LPARAM, BOOL&) {
  impl_->progressBar.SetPos(position);
  return 0;
}

LRESULT CCommonWaitExitDlg::OnUmAppHide(UINT, WPARAM, LPARAM, BOOL&) {
  DebugTrace(_T("CCommonWaitExitDlg:OnUmAppHide"));
  ShowWindow(SW_HIDE);
  return 0;
}

LRESULT CCommonWaitExitDlg::OnUmAppFinish(UINT, WPARAM, LPARAM, BOOL&) {
  ResetEvent(impl_->animationEvent.get());
  impl_->SetState(kEndSeen);
  // With a running thread, the thread posts 100 itself and the cancel button is disabled. Without
  // one, the bar is set to 100 and the dialog is hidden here at once.
  if (impl_->animationThread) {
    impl_->SetState(kEndPassed);
    EnableWindow(impl_->cancelButton, FALSE);
    SetEvent(impl_->animationEvent.get());
  } else {
    SendMessage(UM_APP_WAIT_PROGRESS, 100);
    SendMessage(UM_APP_HIDE, 2);
  }
  return 0;
}
