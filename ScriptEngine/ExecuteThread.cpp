/*
 * Thread machinery shared by both element kinds. Each ExecuteThread creates its thread suspended
 * and stores Kernel's result in status_. An ExecuteThreadsManager keeps up to kMaxThreads workers;
 * its monitor thread resumes them all, then waits until one succeeds, none is left running, or
 * timeout_ runs out. Thread creation and the monitor's wait go through replaceable function
 * pointers. workerResultMutex, together with downloadWon and ntpWon, picks the single winner of an
 * element, and ResetWonFlag clears a flag between elements.
 */
#include "ScriptEngine/ExecuteThread.h"

#include <process.h>

#include "ScriptEngine/TextConversion.h"
#include "ScriptEngine/XmlTrace.h"

namespace Kestrel::Harbor::LibSettingXml {

WorkerResultMutex workerResultMutex;
bool downloadWon = false;
bool ntpWon = false;

namespace {

std::atomic<ThreadCreateFunction> threadCreate{nullptr};
std::atomic<MonitorWaitFunction> monitorWait{nullptr};

tstring ErrorText(DWORD error) { return ToText(static_cast<unsigned long>(error)); }

}  // namespace

ThreadCreateFunction ReplaceThreadCreate(ThreadCreateFunction function) { return threadCreate.exchange(function); }

HANDLE CreateThreadHandle(unsigned(__stdcall* start)(void*), void* argument, unsigned flags, unsigned* threadId) {
  const ThreadCreateFunction replacement = threadCreate.load();
  const uintptr_t handle = replacement ? replacement(nullptr, 0, start, argument, flags, threadId)
                                       : _beginthreadex(nullptr, 0, start, argument, flags, threadId);
  // _beginthreadex returns 0 on failure, which becomes a null HANDLE here.
  return reinterpret_cast<HANDLE>(handle);
}

// Runs inside RunCatchingAll's handlers, so it catches everything itself. An exception leaving a
// noexcept function would end the process.
void TraceThreadException(const TCHAR* where, const char* what) noexcept {
  try {
    if (what)
      XmlTrace(where, L"例外", FromDocument(what));
    else
      XmlTrace(where, L"例外");
  } catch (...) {
    // The trace is lost; the thread still ends with its failed result.
  }
}

MonitorWaitFunction ReplaceMonitorWait(MonitorWaitFunction function) { return monitorWait.exchange(function); }

void ResetWonFlag(bool& flag) {
  WinnerLock lock;
  if (!lock.Locked()) {
    XmlTrace(_T("ResetWonFlag"), L"workerResultMutexを取得できない");
    return;
  }
  flag = false;
}

// ---- ExecuteThread ----

ExecuteThread::ExecuteThread() {
  // Passing this before the derived part is built works only because the thread starts suspended.
  // It cannot reach Kernel until Resume.
  thread_.reset(CreateThreadHandle(&ExecuteThread::ThreadProcedure, this, CREATE_SUSPENDED, &threadId_));
  if (!thread_) {
    threadId_ = 0;
    XmlTrace(_T("ExecuteThread::ExecuteThread"), L"スレッドの作成に失敗", ErrorText(GetLastError()));
  }
}

ExecuteThread::~ExecuteThread() { Join(); }

unsigned __stdcall ExecuteThread::ThreadProcedure(void* argument) {
  auto* self = static_cast<ExecuteThread*>(argument);
  // A worker that threw has failed.
  const int status = RunCatchingAll(_T("ExecuteThread::Kernel"), static_cast<int>(EXECUTE_THREAD_FAILED),
                                    [self] { return self->Kernel(); });
  // status_ is set only after Kernel returns. The monitor treats EXECUTE_THREAD_NULL as still
  // running.
  self->status_ = status;
  return static_cast<unsigned>(status);
}

bool ExecuteThread::Resume() {
  if (!thread_) return false;
  // ResumeThread returns (DWORD)-1 on failure. started_ then stays false, and Join terminates the
  // thread that never ran.
  if (ResumeThread(thread_.get()) == static_cast<DWORD>(-1)) {
    XmlTrace(_T("ExecuteThread::Resume"), L"ResumeThreadに失敗", ErrorText(GetLastError()));
    return false;
  }
  started_ = true;
  return true;
}

void ExecuteThread::Join() {
  if (!thread_ || joined_) return;
  if (!started_) {
    // Created but never resumed: end it before it can run on a freed object.
    // It has run no code of its own yet.
    TerminateThread(thread_.get(), EXECUTE_THREAD_NULL);
  }
  // On a failed wait joined_ stays false, so a later Join waits again.
  if (WaitForSingleObject(thread_.get(), INFINITE) == WAIT_FAILED) {
    XmlTrace(_T("ExecuteThread::Join"), L"WaitForSingleObjectに失敗", ErrorText(GetLastError()));
    return;
  }
  joined_ = true;
}

// ---- ExecuteThreadsManager ----

ExecuteThreadsManager::~ExecuteThreadsManager() {
  // A monitor whose wait failed may still be looking at the workers.
  if (monitorThread_ && !monitorJoined_) {
    WaitForSingleObject(monitorThread_.get(), INFINITE);
    monitorJoined_ = true;
  }
  WaitUntilThreadFinishKernel();
  // Join also terminates workers the monitor never resumed, and waits again for any that
  // WaitUntilThreadFinishKernel could not mark.
  for (const auto& thread : threads_) thread->Join();
  threads_.clear();
}

bool ExecuteThreadsManager::AddThread(const std::shared_ptr<ExecuteThread>& thread) {
  // With kMaxThreads at 8, the ninth call returns false.
  if (threads_.size() >= kMaxThreads) return false;
  threads_.push_back(thread);
  return true;
}

void ExecuteThreadsManager::Start() {
  monitorThreadId_ = 0;
  monitorThread_.reset(CreateThreadHandle(&ExecuteThreadsManager::ThreadKernel, this, 0, &monitorThreadId_));
  if (!monitorThread_)
    XmlTrace(_T("ExecuteThreadsManager::Start"), L"監視スレッドの作成に失敗", ErrorText(GetLastError()));
}

void ExecuteThreadsManager::WaitUntilFinish() {
  if (!monitorThread_ || monitorJoined_) return;
  if (WaitForSingleObject(monitorThread_.get(), INFINITE) == WAIT_FAILED) {
    XmlTrace(_T("ExecuteThreadsManager::WaitUntilFinish"), L"WaitForSingleObjectに失敗", ErrorText(GetLastError()));
    return;
  }
  monitorJoined_ = true;
}

void ExecuteThreadsManager::WaitUntilThreadFinishKernel() {
  // Fixed arrays of kMaxThreads entries. AddThread caps threads_ at that size, and the count check
  // guards the loop as well.
  HANDLE handles[kMaxThreads];
  ExecuteThread* waited[kMaxThreads];
  DWORD count = 0;
  for (const auto& thread : threads_) {
    if (!thread->IsStarted() || thread->IsJoined() || count == kMaxThreads) continue;
    handles[count] = thread->GetThreadHandle();
    waited[count++] = thread.get();
  }
  if (count == 0) return;
  // The wait-all flag is TRUE, so the call returns only once every listed worker has ended, and
  // then all are marked.
  if (WaitForMultipleObjects(count, handles, TRUE, INFINITE) == WAIT_FAILED) {
    XmlTrace(_T("ExecuteThreadsManager::WaitUntilThreadFinishKernel"), L"WaitForMultipleObjectsに失敗",
             ErrorText(GetLastError()));
    return;  // the destructor joins them one by one
  }
  for (DWORD i = 0; i < count; ++i) waited[i]->MarkJoined();
}

unsigned __stdcall ExecuteThreadsManager::ThreadKernel(void* argument) {
  auto* self = static_cast<ExecuteThreadsManager*>(argument);
  // A monitor that threw has stopped waiting, as after a failed wait: the
  // element goes on with the statuses as they are.
  return RunCatchingAll(_T("ExecuteThreadsManager::ThreadKernel"), 0u, [self] {
    self->Monitor();
    return 0u;
  });
}

void ExecuteThreadsManager::Monitor() {
  const TCHAR* const where = _T("ExecuteThreadsManager::ThreadKernel");
  // Resume failures are traced inside Resume. Those workers stay unstarted and are skipped below,
  // as is a worker whose thread was never created.
  for (const auto& thread : threads_) thread->Resume();
  for (;;) {
    HANDLE handles[kMaxThreads];
    ExecuteThread* running[kMaxThreads];
    DWORD count = 0;
    for (const auto& thread : threads_) {
      if (thread->GetStatus() != EXECUTE_THREAD_NULL || !thread->IsStarted() || thread->IsJoined()) continue;
      if (count == kMaxThreads) break;
      handles[count] = thread->GetThreadHandle();
      running[count++] = thread.get();
    }
    if (count == 0) {
      XmlTrace(where, L"実行中のスレッドなし");
      return;
    }
    const MonitorWaitFunction wait = monitorWait.load();
    // The wait-any flag is FALSE, so the wait wakes on the first worker to end. timeout_ applies
    // afresh each round: for example, 3 rounds with a 10000 ms timeout can take up to 30000 ms in
    // all.
    const DWORD answer = (wait ? wait : &WaitForMultipleObjects)(count, handles, FALSE, timeout_);
    if (answer == WAIT_FAILED) {
      XmlTrace(where, L"WaitForMultipleObjectsに失敗", ErrorText(GetLastError()));
      return;
    }
    if (answer == WAIT_TIMEOUT) {
      XmlTrace(where, L"タイムアウト");
      return;
    }
    // Answers outside WAIT_OBJECT_0 to WAIT_OBJECT_0 + count - 1 mark nothing.
    if (answer < WAIT_OBJECT_0 + count) running[answer - WAIT_OBJECT_0]->MarkJoined();

    bool unfinished = false;
    for (const auto& thread : threads_) {
      // Any success ends the monitor at once, even while other workers are still running.
      if (thread->GetStatus() == EXECUTE_THREAD_SUCCESS) return;
      if (thread->GetStatus() == EXECUTE_THREAD_NULL) unfinished = true;
    }
    // Every worker has a final status, so there is nothing left to wait for.
    if (!unfinished) return;
  }
}

// ---- WorkerResultMutex ----

WorkerResultMutex::WorkerResultMutex() : mutex_(CreateMutex(nullptr, FALSE, nullptr)) {}

bool WorkerResultMutex::TryLockFor(DWORD milliseconds) {
  if (!mutex_) return false;
  const DWORD answer = WaitForSingleObject(mutex_.get(), milliseconds);
  // WAIT_ABANDONED still grants ownership, so a thread that ended while holding the mutex does not
  // lock out later winners.
  return answer == WAIT_OBJECT_0 || answer == WAIT_ABANDONED;
}

void WorkerResultMutex::Unlock() { ReleaseMutex(mutex_.get()); }

}  // namespace Kestrel::Harbor::LibSettingXml
