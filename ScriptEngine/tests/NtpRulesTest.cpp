// The rules of the Ntp element that need no time server: the verdict over
// the workers' statuses, the clock threshold and the monitor's time-out; and
// elements whose attempts fetch through the fetch seam.
#include <gtest/gtest.h>

#include <process.h>

#include <atomic>
#include <cstring>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "ScriptEngine/ExecuteNtpThread.h"
#include "ScriptEngine/SettingXmlProgram.h"
#include "ScriptTestSupport.h"

using namespace Kestrel::Harbor;
using namespace Kestrel::Harbor::LibSettingXml;
using namespace Kestrel::Testing;

namespace {

TEST(NtpVerdict, OnlyAWorkerThatEndedWithoutFailingSavesTheElement) {
  struct Case {
    std::vector<int> statuses;
    bool failed;
  } cases[] = {
      {{}, true},
      {{EXECUTE_THREAD_FAILED, EXECUTE_THREAD_FAILED}, true},
      // Still running when the monitor gave up: nothing was fetched.
      {{EXECUTE_THREAD_NULL}, true},
      {{EXECUTE_THREAD_NULL, EXECUTE_THREAD_FAILED}, true},
      // No change needed.
      {{EXECUTE_THREAD_ABORTED, EXECUTE_THREAD_NULL}, false},
      {{EXECUTE_THREAD_FAILED, EXECUTE_THREAD_SUCCESS}, false},
  };
  for (const Case& c : cases) EXPECT_EQ(c.failed, NtpWorkersFailed(c.statuses)) << c.statuses.size();
}

TEST(NtpThreshold, ClockChangesFromADifferenceOfExactlyTheThreshold) {
  struct Case {
    long double difference;
    int32_t diff;
    bool change;
  } cases[] = {
      {1500.0L, 1500, true}, {1499.0L, 1500, false}, {1501.0L, 1500, true},
      {0.0L, 0, true},       {0.0L, -1, true},       {1499.999L, 1500, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.change, ClockChangeNeeded(c.difference, c.diff)) << static_cast<double>(c.difference);
}

TEST(NtpTimeout, IsSaturatedBelowInfinite) {
  struct Case {
    uint32_t timeout;
    size_t servers;
    DWORD expected;
  } cases[] = {
      {5000, 3, 195000},
      {0, 1, 60000},
      {5000, 0, 0},
      {0xFFFFFFFFu, 1, INFINITE - 1},         // 32-bit arithmetic would wrap to 59999
      {0xFFFF159Fu, 1, INFINITE - 1},         // would be INFINITE itself
      {2147483648u, 2, INFINITE - 1},         // would wrap to 120000
      {70000000, 8, (70000000 + 60000) * 8},  // still fits
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.expected, NtpManagerTimeout(c.timeout, c.servers)) << c.timeout << " x " << c.servers;
}

enum class Outcome { kThrowsStandard, kThrowsOther, kFetches };

constexpr SYSTEMTIME kFetchedTime = {2031, 3, 5, 14, 15, 9, 26, 535};

// Answers the attempts in order with the outcomes; every attempt past them
// fails.
std::vector<Outcome> outcomes;
std::atomic<size_t> fetchCalls{0};

bool ScriptedFetch(LibHarbor::TimeSynchronizer&, const wchar_t*, SYSTEMTIME& time) {
  const size_t call = fetchCalls++;
  if (call >= outcomes.size()) return false;
  switch (outcomes[call]) {
    case Outcome::kThrowsStandard:
      throw std::runtime_error("fetch");
    case Outcome::kThrowsOther:
      throw 5;
    case Outcome::kFetches:
      break;
  }
  time = kFetchedTime;
  return true;
}

class NtpElementWithoutServer : public ::testing::Test {
 protected:
  void SetUp() override {
    outcomes.clear();
    fetchCalls = 0;
    xml.baseFolder = folder.Text();
    xml.setClock = false;
  }
  // The error code of an element with one Thread per server list.
  int Run(const std::vector<std::vector<std::string>>& threads) {
    LoadScript(xml, folder, NtpElement("enabled=\"true\" timeout=\"60000\"", threads));
    return ErrorCodeOf([&] { xml.RunProgram(L"time"); });
  }
  std::vector<std::shared_ptr<ExecuteThread>> Workers() {
    return xml.currentProgram->GetThreadsManager()->GetThreads();
  }
  std::vector<int> Statuses() {
    std::vector<int> statuses;
    for (const auto& worker : Workers()) statuses.push_back(worker->GetStatus());
    return statuses;
  }

  // First, so that it goes after the engine has joined its workers.
  ScopedSeam<NtpFetchFunction, &ReplaceNtpFetch> fetch_{&ScriptedFetch};
  TempFolder folder;
  SettingXml xml;
};

TEST_F(NtpElementWithoutServer, AttemptThatThrowsFailsAndTheNextServerIsTried) {
  struct Case {
    const char* label;
    std::vector<Outcome> outcomes;
    int error;
    int status;
  } cases[] = {
      {"std::exception, then a time", {Outcome::kThrowsStandard, Outcome::kFetches}, 0, EXECUTE_THREAD_SUCCESS},
      {"another exception, then a time", {Outcome::kThrowsOther, Outcome::kFetches}, 0, EXECUTE_THREAD_SUCCESS},
      {"exceptions only", {Outcome::kThrowsStandard, Outcome::kThrowsOther}, 12, EXECUTE_THREAD_FAILED},
  };
  for (const Case& c : cases) {
    outcomes = c.outcomes;
    fetchCalls = 0;
    EXPECT_EQ(c.error, Run({std::vector<std::string>(c.outcomes.size(), "127.0.0.1")})) << c.label;
    EXPECT_EQ(c.outcomes.size(), fetchCalls.load()) << c.label;
    EXPECT_EQ(std::vector<int>{c.status}, Statuses()) << c.label;
    EXPECT_EQ(c.error == 0, xml.result.ntpFetched) << c.label;
    if (xml.result.ntpFetched) {
      EXPECT_EQ(0, memcmp(&kFetchedTime, &xml.result.serverTime, sizeof(SYSTEMTIME))) << c.label;
    }
  }
}

// The engine's thread creation with, once the element's end monitor is
// created, the element's workers aborted before they run and the winner
// lock held by a thread of the seam's own until the seam goes.
class LockTakenAtTheMonitor {
 public:
  LockTakenAtTheMonitor() { active = this; }
  LockTakenAtTheMonitor(const LockTakenAtTheMonitor&) = delete;
  LockTakenAtTheMonitor& operator=(const LockTakenAtTheMonitor&) = delete;
  ~LockTakenAtTheMonitor() {
    SetEvent(release_.get());
    if (holder_.joinable()) holder_.join();
    active = nullptr;
  }
  bool Held() const { return held_; }

 private:
  static uintptr_t Create(void* security, unsigned stack, unsigned(__stdcall* start)(void*), void* argument,
                          unsigned flags, unsigned* id) {
    active->Created(argument, flags);
    return _beginthreadex(security, stack, start, argument, flags, id);
  }
  // Workers are created suspended; the monitor is the first thread after them.
  void Created(void* argument, unsigned flags) {
    if (flags & CREATE_SUSPENDED) {
      workers_.push_back(static_cast<ExecuteThread*>(argument));
      return;
    }
    if (holder_.joinable()) return;
    for (ExecuteThread* worker : workers_) worker->Abort();
    holder_ = std::thread([this] {
      held_ = workerResultMutex.TryLockFor(0);
      SetEvent(taken_.get());
      WaitForSingleObject(release_.get(), INFINITE);
      if (held_) workerResultMutex.Unlock();
    });
    WaitForSingleObject(taken_.get(), INFINITE);
  }

  static inline LockTakenAtTheMonitor* active = nullptr;
  std::vector<ExecuteThread*> workers_;
  std::thread holder_;
  std::atomic<bool> held_{false};
  KernelHandle taken_{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
  KernelHandle release_{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
  ScopedSeam<ThreadCreateFunction, &ReplaceThreadCreate> creation_{&Create};
};

// Takes the lock's 5 seconds.
TEST_F(NtpElementWithoutServer, WinnerLockHeldElsewhereFailsTheElementOnceItsWorkersEnded) {
  int error = 0;
  {
    LockTakenAtTheMonitor seam;
    error = Run({{"127.0.0.1"}, {"127.0.0.1"}});
    EXPECT_TRUE(seam.Held());
  }
  // Aborted workers alone would not fail it.
  EXPECT_EQ(12, error);
  EXPECT_FALSE(xml.result.ntpFetched);
  EXPECT_EQ(0u, fetchCalls.load());
  EXPECT_EQ((std::vector<int>{EXECUTE_THREAD_ABORTED, EXECUTE_THREAD_ABORTED}), Statuses());
  for (const auto& worker : Workers()) EXPECT_TRUE(worker->IsJoined());
}

}  // namespace
