// The race machinery with workers of the test's own: the end monitor, the
// winner lock, failed thread creation and waits, and the final join.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <stdexcept>
#include <vector>

#include "ScriptEngine/ExecuteThread.h"
#include "ScriptTestSupport.h"

using namespace Kestrel::Harbor;
using namespace Kestrel::Harbor::LibSettingXml;
using Kestrel::Testing::ScopedSeam;

namespace {

// Waits until released (or aborted), then either takes the winner lock as
// the real workers do or ends with a fixed status.
class GateWorker : public ExecuteThread {
 public:
  // Every construction clears the shared downloadWon flag, so the tests build all their workers
  // before any gate opens; a worker built after a win would wipe it.
  GateWorker(HANDLE gate, int outcome) : gate_(gate), outcome_(outcome) { downloadWon = false; }
  // Joining here keeps the thread from running Kernel on members of an object that is already
  // gone.
  ~GateWorker() override { Join(); }

  // Only a worker released with EXECUTE_THREAD_SUCCESS competes for the win; any other outcome is
  // returned as it stands, without the lock.
  int Kernel() override {
    ran = true;
    HANDLE handles[] = {gate_, abort_.get()};
    // An abort, a failed wait and the 30-second timeout all end as EXECUTE_THREAD_ABORTED. If both
    // handles are signalled, the wait reports the lowest index, so an opened gate still wins over
    // an abort.
    if (WaitForMultipleObjects(2, handles, FALSE, 30000) != WAIT_OBJECT_0) return EXECUTE_THREAD_ABORTED;
    if (outcome_ != EXECUTE_THREAD_SUCCESS) return outcome_;
    // The check and the set of downloadWon happen under the lock, so of several released workers
    // only the first to take it succeeds and the rest see the flag and abort.
    WinnerLock lock;
    if (!lock.Locked()) return EXECUTE_THREAD_FAILED;
    if (downloadWon) return EXECUTE_THREAD_ABORTED;
    downloadWon = true;
    return EXECUTE_THREAD_SUCCESS;
  }
  // The flag is set before the event, so a test that sees the worker end also sees aborted set.
  void Abort() override {
    aborted = true;
    SetEvent(abort_.get());
  }

  // Set first thing in Kernel, so it stays false for a worker whose thread never ran.
  std::atomic<bool> ran{false};
  std::atomic<bool> aborted{false};

 private:
  HANDLE gate_;
  int outcome_;
  // Manual-reset and initially unsignalled: once Abort sets it, every later wait on it returns at
  // once.
  KernelHandle abort_{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
};

struct Gate {
  // Manual-reset, so one Open releases every worker on this gate, including those that only start
  // waiting later.
  KernelHandle event{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
  HANDLE get() const { return event.get(); }
  void Open() const { SetEvent(event.get()); }
};

// Fails every thread creation, or only that of the (not suspended) monitor.
uintptr_t FailAll(void*, unsigned, unsigned(__stdcall*)(void*), void*, unsigned, unsigned*) {
  // A return of 0 is how _beginthreadex reports failure, with the cause in the last error.
  SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  return 0;
}
uintptr_t FailMonitor(void* security, unsigned stack, unsigned(__stdcall* start)(void*), void* argument,
                      unsigned flags, unsigned* id) {
  // Workers are created suspended and pass through to the real _beginthreadex; only the monitor's
  // creation, made without that flag, fails.
  if (!(flags & CREATE_SUSPENDED)) return FailAll(security, stack, start, argument, flags, id);
  return _beginthreadex(security, stack, start, argument, flags, id);
}

using ThreadCreation = ScopedSeam<ThreadCreateFunction, &ReplaceThreadCreate>;
using MonitorWait = ScopedSeam<MonitorWaitFunction, &ReplaceMonitorWait>;

// One throws a standard exception and the other an int, so both kinds of exception reach the
// monitor's wait.
DWORD WINAPI ThrowStandard(DWORD, const HANDLE*, BOOL, DWORD) { throw std::runtime_error("wait"); }
DWORD WINAPI ThrowOther(DWORD, const HANDLE*, BOOL, DWORD) { throw 5; }

// The tests compare this list with statuses given in the order the workers were added.
std::vector<int> Statuses(const ExecuteThreadsManager& manager) {
  std::vector<int> statuses;
  for (const auto& thread : manager.GetThreads()) statuses.push_back(thread->GetStatus());
  return statuses;
}

TEST(WorkerRace, MonitorEndsAtTheFirstWinnerAndTheRestJoinOnRelease) {
  Gate slow, fast;
  auto manager = std::make_unique<ExecuteThreadsManager>();
  auto first = std::make_shared<GateWorker>(slow.get(), EXECUTE_THREAD_SUCCESS);
  auto second = std::make_shared<GateWorker>(fast.get(), EXECUTE_THREAD_SUCCESS);
  manager->AddThread(first);
  manager->AddThread(second);
  EXPECT_EQ(EXECUTE_THREAD_NULL, first->GetStatus());
  // The worker's thread exists from its construction, before any manager starts it.
  EXPECT_NE(0u, first->GetThreadId());
  // Opening the gate before Start is enough, since the event stays signalled.
  fast.Open();
  manager->Start();
  manager->WaitUntilFinish();
  EXPECT_EQ((std::vector<int>{EXECUTE_THREAD_NULL, EXECUTE_THREAD_SUCCESS}), Statuses(*manager));
  EXPECT_FALSE(first->IsJoined());

  // The first still runs until the manager goes; its release lets it win
  // too late.
  slow.Open();
  // Releasing the manager joins the first worker, which now finds downloadWon already set and
  // reports EXECUTE_THREAD_ABORTED.
  manager.reset();
  EXPECT_TRUE(first->IsJoined());
  EXPECT_EQ(EXECUTE_THREAD_ABORTED, first->GetStatus());
  EXPECT_EQ(EXECUTE_THREAD_SUCCESS, second->GetStatus());
}

TEST(WorkerRace, SimultaneousWinnersGiveExactlyOneSuccess) {
  Gate together;
  ExecuteThreadsManager manager;
  std::vector<std::shared_ptr<GateWorker>> workers;
  for (int i = 0; i < 8; ++i) {
    workers.push_back(std::make_shared<GateWorker>(together.get(), EXECUTE_THREAD_SUCCESS));
    EXPECT_TRUE(manager.AddThread(workers.back()));
  }
  // A ninth worker is refused: this manager holds at most eight.
  EXPECT_FALSE(manager.AddThread(std::make_shared<GateWorker>(together.get(), EXECUTE_THREAD_SUCCESS)));
  EXPECT_EQ(8u, manager.Count());
  manager.Start();
  together.Open();
  manager.WaitUntilFinish();
  // WaitUntilFinish returns at the first winner, so this second wait is needed before all eight
  // statuses are final.
  manager.WaitUntilThreadFinishKernel();
  int successes = 0, aborted = 0;
  for (int status : Statuses(manager)) {
    successes += status == EXECUTE_THREAD_SUCCESS;
    aborted += status == EXECUTE_THREAD_ABORTED;
  }
  EXPECT_EQ(1, successes);
  EXPECT_EQ(7, aborted);
}

TEST(WorkerRace, MonitorEndsWhenEveryWorkerEndedWithoutWinning) {
  Gate open;
  open.Open();
  ExecuteThreadsManager manager;
  manager.AddThread(std::make_shared<GateWorker>(open.get(), EXECUTE_THREAD_FAILED));
  manager.AddThread(std::make_shared<GateWorker>(open.get(), EXECUTE_THREAD_ABORTED));
  manager.Start();
  manager.WaitUntilFinish();
  EXPECT_EQ((std::vector<int>{EXECUTE_THREAD_FAILED, EXECUTE_THREAD_ABORTED}), Statuses(manager));

  // A manager with no workers must still start and finish without blocking.
  ExecuteThreadsManager empty;
  empty.Start();
  empty.WaitUntilFinish();
  EXPECT_EQ(0u, empty.Count());
}

TEST(WorkerRace, TimeOutBoundsTheWaitAndLeavesWorkersRunning) {
  Gate never;
  ExecuteThreadsManager manager;
  auto worker = std::make_shared<GateWorker>(never.get(), EXECUTE_THREAD_SUCCESS);
  manager.AddThread(worker);
  manager.SetTimeout(100);
  manager.Start();
  manager.WaitUntilFinish();
  // The wait ended on the timeout while the worker still waits on a gate that never opens.
  EXPECT_EQ(EXECUTE_THREAD_NULL, worker->GetStatus());
  worker->Abort();
  manager.WaitUntilThreadFinishKernel();
  EXPECT_TRUE(worker->IsJoined());
  EXPECT_EQ(EXECUTE_THREAD_ABORTED, worker->GetStatus());
}

TEST(WorkerRace, WorkerWithoutThreadNeverRunsAndIsNotWaitedFor) {
  Gate open;
  open.Open();
  std::shared_ptr<GateWorker> orphan;
  {
    // The failing creation applies only within this block, so the runner below gets a real thread.
    ThreadCreation failing(&FailAll);
    orphan = std::make_shared<GateWorker>(open.get(), EXECUTE_THREAD_SUCCESS);
  }
  EXPECT_EQ(nullptr, orphan->GetThreadHandle());
  EXPECT_EQ(0u, orphan->GetThreadId());
  auto manager = std::make_unique<ExecuteThreadsManager>();
  auto runner = std::make_shared<GateWorker>(open.get(), EXECUTE_THREAD_FAILED);
  manager->AddThread(orphan);
  manager->AddThread(runner);
  manager->Start();
  manager->WaitUntilFinish();
  EXPECT_EQ((std::vector<int>{EXECUTE_THREAD_NULL, EXECUTE_THREAD_FAILED}), Statuses(*manager));
  orphan->Abort();
  manager.reset();
  EXPECT_FALSE(orphan->ran);
  EXPECT_EQ(EXECUTE_THREAD_NULL, orphan->GetStatus());
}

TEST(WorkerRace, WorkersOfAMonitorThatNeverStartedNeverRun) {
  Gate open;
  open.Open();
  auto manager = std::make_unique<ExecuteThreadsManager>();
  std::vector<std::shared_ptr<GateWorker>> workers;
  for (int i = 0; i < 2; ++i) {
    workers.push_back(std::make_shared<GateWorker>(open.get(), EXECUTE_THREAD_SUCCESS));
    manager->AddThread(workers.back());
  }
  {
    // Only the monitor fails, so the workers keep their suspended threads but nothing ever resumes
    // them.
    ThreadCreation failing(&FailMonitor);
    manager->Start();
  }
  manager->WaitUntilFinish();
  for (const auto& worker : workers) {
    EXPECT_NE(nullptr, worker->GetThreadHandle());
    EXPECT_FALSE(worker->IsStarted());
    worker->Abort();
  }
  // Released without waiting for threads that can never end by themselves,
  // and ended before their objects go.
  manager.reset();
  for (const auto& worker : workers) {
    EXPECT_TRUE(worker->IsJoined());
    EXPECT_FALSE(worker->ran);
    EXPECT_EQ(EXECUTE_THREAD_NULL, worker->GetStatus());
  }
}

TEST(WorkerRace, MonitorWhoseWaitThrowsEndsAndItsWorkersAreStillJoined) {
  for (const MonitorWaitFunction wait : {&ThrowStandard, &ThrowOther}) {
    Gate never;
    auto manager = std::make_unique<ExecuteThreadsManager>();
    auto worker = std::make_shared<GateWorker>(never.get(), EXECUTE_THREAD_SUCCESS);
    manager->AddThread(worker);
    {
      // The throwing wait stays in place through Start and WaitUntilFinish and is put back when
      // the block ends.
      MonitorWait throwing(wait);
      manager->Start();
      manager->WaitUntilFinish();
    }
    EXPECT_EQ(EXECUTE_THREAD_NULL, worker->GetStatus());
    worker->Abort();
    manager.reset();
    EXPECT_TRUE(worker->IsJoined());
    EXPECT_EQ(EXECUTE_THREAD_ABORTED, worker->GetStatus());
  }
}

TEST(WorkerRace, WinnerWithoutTheLockFails) {
  // The test thread holds the result mutex, so the worker's WinnerLock cannot take it and the
  // released worker ends as EXECUTE_THREAD_FAILED without touching downloadWon.
  ASSERT_TRUE(workerResultMutex.TryLockFor(0));
  Gate open;
  open.Open();
  ExecuteThreadsManager manager;
  auto worker = std::make_shared<GateWorker>(open.get(), EXECUTE_THREAD_SUCCESS);
  manager.AddThread(worker);
  manager.Start();
  manager.WaitUntilFinish();
  workerResultMutex.Unlock();
  EXPECT_EQ(EXECUTE_THREAD_FAILED, worker->GetStatus());
  EXPECT_FALSE(downloadWon);
}

}  // namespace
