#pragma once
// The workers of a Download or Ntp element, the end monitor that waits for
// the first of them to win, and the lock that picks the one winner.
#include <windows.h>

#include <atomic>
#include <exception>
#include <memory>
#include <vector>

#include "NetworkClient/Handles.h"
#include "NetworkClient/Text.h"

namespace Kestrel::Harbor::LibSettingXml {

// A worker's status; also its thread's exit code.
enum ExecuteThreadStatus : int {
  EXECUTE_THREAD_NULL = 0,
  EXECUTE_THREAD_SUCCESS = 1,
  EXECUTE_THREAD_ABORTED = 2,
  EXECUTE_THREAD_FAILED = 3,
};

// Starts a thread as _beginthreadex does. Tests replace it to see thread
// creation fail; null restores _beginthreadex. Returns the one before.
using ThreadCreateFunction = uintptr_t (*)(void* security, unsigned stackSize, unsigned(__stdcall* start)(void*),
                                           void* argument, unsigned flags, unsigned* threadId);
ThreadCreateFunction ReplaceThreadCreate(ThreadCreateFunction function);
// Creates a thread of the engine through the replaceable creation; null
// when it cannot be created.
HANDLE CreateThreadHandle(unsigned(__stdcall* start)(void*), void* argument, unsigned flags, unsigned* threadId);

// Traces an exception that ended the body of one of the engine's threads;
// what is null for one that is no std::exception. Throws nothing.
void TraceThreadException(const TCHAR* where, const char* what) noexcept;

// Runs the body of one of the engine's threads: nothing may unwind past a
// thread's start, it would end the process. An exception is traced and
// gives the failed result.
template <typename Result, typename Body>
Result RunCatchingAll(const TCHAR* where, Result failed, Body&& body) noexcept {
  try {
    return body();
  } catch (const std::exception& error) {
    TraceThreadException(where, error.what());
  } catch (...) {
    TraceThreadException(where, nullptr);
  }
  return failed;
}

// The end monitor's wait for its workers: WaitForMultipleObjects unless
// replaced. Tests replace it to see the wait go wrong; null restores it.
// Returns the one before.
using MonitorWaitFunction = DWORD(WINAPI*)(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds);
MonitorWaitFunction ReplaceMonitorWait(MonitorWaitFunction function);

// One worker: its thread is created suspended with the object and runs
// Kernel once it is resumed.
class ExecuteThread {
 public:
  ExecuteThread(const ExecuteThread&) = delete;
  ExecuteThread& operator=(const ExecuteThread&) = delete;
  // Joins the thread first (see Join); closes its handle.
  virtual ~ExecuteThread();

  // The body run on the worker's thread; returns the final status.
  virtual int Kernel() = 0;
  // Asks a running Kernel to stop early; from any thread, never blocks.
  virtual void Abort() {}

  int GetStatus() const { return status_; }
  unsigned GetThreadId() const { return threadId_; }
  HANDLE GetThreadHandle() const { return thread_.get(); }
  // The thread exists and was resumed: it runs or has run.
  bool IsStarted() const { return started_; }

  // Lets the suspended thread run; false (traced) when it cannot.
  bool Resume();
  // True once the thread is known to have ended, or can never run.
  bool IsJoined() const { return joined_; }
  void MarkJoined() { joined_ = true; }
  // Makes sure the thread has ended: waits for a started thread, and ends a
  // thread that was created but never resumed before it can run. Derived
  // destructors call it before their own members go.
  void Join();

 protected:
  // Creates the thread suspended; without a thread the worker never runs
  // and keeps EXECUTE_THREAD_NULL.
  ExecuteThread();

 private:
  static unsigned __stdcall ThreadProcedure(void* self);

  unsigned threadId_ = 0;
  KernelHandle thread_;
  std::atomic<int> status_{EXECUTE_THREAD_NULL};
  std::atomic<bool> started_{false};
  std::atomic<bool> joined_{false};
};

// The workers of one element and the monitor that waits for them.
class ExecuteThreadsManager {
 public:
  // The monitor's table of handles, and so the most workers of an element.
  static constexpr size_t kMaxThreads = 8;

  ExecuteThreadsManager() = default;
  ExecuteThreadsManager(const ExecuteThreadsManager&) = delete;
  ExecuteThreadsManager& operator=(const ExecuteThreadsManager&) = delete;
  // Joins every worker, then releases them.
  ~ExecuteThreadsManager();

  // False when the list is already full (the worker is not kept).
  bool AddThread(const std::shared_ptr<ExecuteThread>& thread);
  std::vector<std::shared_ptr<ExecuteThread>> GetThreads() const { return threads_; }
  size_t Count() const { return threads_.size(); }

  void SetTimeout(DWORD milliseconds) { timeout_ = milliseconds; }
  DWORD GetTimeout() const { return timeout_; }

  // Starts the monitor; a monitor that cannot start is traced, and then
  // WaitUntilFinish returns at once.
  void Start();
  // Waits for the monitor to end.
  void WaitUntilFinish();
  // Waits for every started worker that has not been joined yet.
  void WaitUntilThreadFinishKernel();

 private:
  static unsigned __stdcall ThreadKernel(void* self);
  void Monitor();

  unsigned monitorThreadId_ = 0;
  KernelHandle monitorThread_;
  bool monitorJoined_ = false;
  DWORD timeout_ = INFINITE;
  std::vector<std::shared_ptr<ExecuteThread>> threads_;
};

// The process-wide lock that the winner of an element takes; the wait is
// relative, so a clock that a worker sets meanwhile does not change it.
class WorkerResultMutex {
 public:
  WorkerResultMutex();
  bool TryLockFor(DWORD milliseconds);
  void Unlock();

 private:
  KernelHandle mutex_;
};

extern WorkerResultMutex workerResultMutex;
// A worker of the current element has won; read and set under the lock.
extern bool downloadWon;
extern bool ntpWon;

// How long a winner waits for workerResultMutex.
constexpr DWORD kWinnerLockMilliseconds = 5000;

// Clears a won flag for the workers of a new element, under the lock; a
// lock that cannot be had is traced and leaves the flag.
void ResetWonFlag(bool& flag);

// Holds workerResultMutex for one scope once TryLockFor succeeded.
class WinnerLock {
 public:
  WinnerLock() : locked_(workerResultMutex.TryLockFor(kWinnerLockMilliseconds)) {}
  WinnerLock(const WinnerLock&) = delete;
  WinnerLock& operator=(const WinnerLock&) = delete;
  ~WinnerLock() { Release(); }
  bool Locked() const { return locked_; }
  void Release() {
    if (locked_) workerResultMutex.Unlock();
    locked_ = false;
  }

 private:
  bool locked_;
};

}  // namespace Kestrel::Harbor::LibSettingXml
