// The Ntp element against chronyd on 127.0.0.1:123 and a silent socket of
// the test's own on [::1]:123 (run through run-download-test.sh, whose hosts
// file names time.kestrel.test with both, and with-chronyd.sh). The clock
// goes through the clock seam: no test sets this machine's clock.
#include <winsock2.h>
#include <ws2tcpip.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "NetworkClient/TimeSynchronizer.h"
#include "ScriptEngine/ExecuteNtpThread.h"
#include "ScriptEngine/SettingXmlProgram.h"
#include "ScriptTestSupport.h"
#include "tests/support/SilentUdpPeer.h"
#include "tests/support/RecordingClock.h"
#include "UtilityLibrary/Net/LocalClock.h"

using namespace Kestrel::Harbor;
using namespace Kestrel::Harbor::LibSettingXml;
using namespace Kestrel::Testing;
namespace TimeUtility = Kestrel::Harbor::LibHarbor::TimeUtility;

namespace {

// Before each test, the process clock setter is replaced with RecordingSetLocalTime, and TearDown
// puts the previous one back. The tests read clockCalls as the SYSTEMTIME values passed to the
// setter and use clockAnswer as its return value.
class NtpElementTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The tests that count requests to the non-answering peer need it to own [::1]:123.
    ASSERT_TRUE(silent.Bound()) << "[::1]:123 is taken";
    clockCalls.clear();
    clockAnswer = TRUE;
    previousClock_ = Kestrel::Net::ReplaceSetLocalTime(&RecordingSetLocalTime);
    xml.baseFolder = folder.Text();
  }
  void TearDown() override {
    xml.currentProgram.reset();  // joins the workers before the seam goes
    // Puts back the setter that ReplaceSetLocalTime reported when SetUp installed the recorder.
    Kestrel::Net::ReplaceSetLocalTime(previousClock_);
  }
  // Writes the script into the temporary folder and runs the program named time, returning the
  // flag bits from RunProgram.
  unsigned Run(const std::string& body) {
    LoadScript(xml, folder, body);
    return xml.RunProgram(L"time");
  }
  // Lists the workers' statuses in the manager's order. This needs a run that created a threads
  // manager; the quiet-stop cases show that the manager can be null.
  std::vector<int> Statuses() {
    std::vector<int> statuses;
    for (const auto& thread : xml.currentProgram->GetThreadsManager()->GetThreads())
      statuses.push_back(thread->GetStatus());
    return statuses;
  }
  void Release() { xml.RunProgram(L"nothing"); }

  // Bound to UDP port 123 on [::1]; it never replies, and Requests reports how many datagrams
  // reached it.
  SilentUdpPeer silent{123};
  TempFolder folder;
  SettingXml xml;
  Kestrel::Net::SetLocalTimeFunction previousClock_ = nullptr;
};

// Four addresses are spread over two Threads. Without setClock, a successful fetch records
// serverTime and takes ntpDiff from the diff attribute, and the clock setter is never called.
TEST_F(NtpElementTest, WithoutSetClockTheFirstFetchWinsAndNoClockIsSet) {
  xml.setClock = false;
  EXPECT_EQ(static_cast<unsigned>(kNtpRan),
            Run(NtpElement("enabled=\"true\" diff=\"250\" timeout=\"5000\"",
                           {{"127.0.0.1", "127.0.0.1", "127.0.0.1"}, {"127.0.0.1"}})));
  EXPECT_TRUE(xml.result.ntpEnabled);
  EXPECT_TRUE(xml.result.ntpFetched);
  EXPECT_EQ(250, xml.result.ntpDiff);
  // chronyd serves this machine's clock.
  EXPECT_LT(TimeUtility::GetClockDifference(xml.result.serverTime), 5000.0L);
  EXPECT_EQ(195000u, xml.currentProgram->GetThreadsManager()->GetTimeout());
  Release();
  EXPECT_TRUE(clockCalls.empty());
}

// With setClock on, a difference above the diff threshold calls the setter once with exactly the
// fetched serverTime. A threshold far above the measured difference leaves the worker ABORTED and
// ntpFetched false.
TEST_F(NtpElementTest, SetClockFollowsTheThreshold) {
  struct Case {
    const char* diff;
    bool set;
  } cases[] = {
      {"0", true},
      {"letters", true},  // not a number: threshold 0
      {"86400000", false},
  };
  for (const Case& c : cases) {
    clockCalls.clear();
    xml.setClock = true;
    // ErrorCodeOf returning 0 means the run threw nothing, whether or not the clock was set.
    EXPECT_EQ(0, ErrorCodeOf([&] {
                Run(NtpElement(std::string("enabled=\"true\" timeout=\"3000\" diff=\"") + c.diff + "\"",
                               {{"127.0.0.1"}}));
              }))
        << c.diff;
    EXPECT_EQ(c.set, xml.result.ntpFetched) << c.diff;
    const std::vector<int> statuses = Statuses();
    // One Thread gives one worker. Its status is SUCCESS when it set the clock and ABORTED when
    // the difference stayed within the threshold.
    EXPECT_EQ(std::vector<int>{c.set ? EXECUTE_THREAD_SUCCESS : EXECUTE_THREAD_ABORTED}, statuses) << c.diff;
    ASSERT_EQ(c.set ? 1u : 0u, clockCalls.size()) << c.diff;
    if (c.set) {
      EXPECT_EQ(0, memcmp(&clockCalls[0], &xml.result.serverTime, sizeof(SYSTEMTIME)));
    }
  }
}

// The recorder refuses every call. Each address is tried in turn, so two addresses give two setter
// calls before the element fails with code 12.
TEST_F(NtpElementTest, RefusedClockTriesTheNextServerThenFails) {
  xml.setClock = true;
  clockAnswer = FALSE;
  EXPECT_EQ(12, ErrorCodeOf([&] { Run(NtpElement("enabled=\"true\" timeout=\"3000\"", {{"127.0.0.1", "127.0.0.1"}})); }));
  EXPECT_EQ(2u, clockCalls.size());
  EXPECT_FALSE(xml.result.ntpFetched);
}

// Per the hosts note above, the name resolves to both peers. The silent [::1] address gets exactly
// one request before its 500 timeout, and chronyd then supplies the time.
TEST_F(NtpElementTest, SilentFirstAddressIsGivenUpForTheNext) {
  xml.setClock = false;
  Run(NtpElement("enabled=\"true\" timeout=\"500\"", {{"time.kestrel.test"}}));
  EXPECT_TRUE(xml.result.ntpFetched);
  EXPECT_EQ(1, silent.Requests());
}

// Three [::1] addresses over two Threads: each gets one request, both workers end FAILED, and the
// element throws 12 while ntpEnabled stays true.
TEST_F(NtpElementTest, AllSilentServersFailTheElement) {
  xml.setClock = false;
  EXPECT_EQ(12, ErrorCodeOf([&] { Run(NtpElement("enabled=\"true\" timeout=\"200\"", {{"::1"}, {"::1", "::1"}})); }));
  EXPECT_FALSE(xml.result.ntpFetched);
  EXPECT_TRUE(xml.result.ntpEnabled);
  EXPECT_EQ((std::vector<int>{EXECUTE_THREAD_FAILED, EXECUTE_THREAD_FAILED}), Statuses());
  EXPECT_EQ(3, silent.Requests());
}

// None of these cases throws or creates a threads manager. A disabled element, or an enabled one
// whose timeout is not a plain number, still returns kNtpRan with ntpFetched false.
TEST_F(NtpElementTest, AttributesThatStopTheElementQuietly) {
  struct Case {
    const char* attributes;
    bool enabled;
  } cases[] = {
      {"enabled=\"TRUE\" timeout=\"500\"", false},  // compared exactly
      {"timeout=\"500\"", false},
      {"enabled=\"false\" timeout=\"500\"", false},
      {"enabled=\"true\" timeout=\" 500\"", true},  // not a number: nothing runs, no error
      {"enabled=\"true\" timeout=\"-1\"", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(static_cast<unsigned>(kNtpRan), Run(NtpElement(c.attributes, {{"127.0.0.1"}}))) << c.attributes;
    EXPECT_EQ(c.enabled, xml.result.ntpEnabled) << c.attributes;
    EXPECT_FALSE(xml.result.ntpFetched) << c.attributes;
    EXPECT_EQ(nullptr, xml.currentProgram->GetThreadsManager()) << c.attributes;
  }
  // An element without any usable Thread fails.
  EXPECT_EQ(12, ErrorCodeOf([&] { Run(NtpElement("enabled=\"true\" timeout=\"500\"", {{""}, {}})); }));
}

// The engine's thread creation with every attempt thread followed by an
// abort of the element's workers, as if the element gave up on them just as
// their attempt fetched a time.
class AbortAfterAttempt {
 public:
  // Installs Create as the engine's thread creation hook and clears the shared bookkeeping.
  // Because workers and monitorSeen are static, only one instance may exist at a time, and the
  // destructor restores the previous hook.
  AbortAfterAttempt() : previous_(ReplaceThreadCreate(&Create)) {
    workers.clear();
    monitorSeen = false;
  }
  AbortAfterAttempt(const AbortAfterAttempt&) = delete;
  AbortAfterAttempt& operator=(const AbortAfterAttempt&) = delete;
  ~AbortAfterAttempt() { ReplaceThreadCreate(previous_); }

 private:
  struct Attempt {
    unsigned(__stdcall* start)(void*);
    void* argument;
  };
  // Takes ownership of the Attempt allocated in Create and runs the real attempt. It then aborts
  // every worker recorded so far, so the abort comes after the attempt's fetch has returned, and
  // it hands back the attempt's own exit code.
  static unsigned __stdcall RunThenAbort(void* attempt) {
    const std::unique_ptr<Attempt> body(static_cast<Attempt*>(attempt));
    const unsigned code = body->start(body->argument);
    for (ExecuteThread* worker : workers) worker->Abort();
    return code;
  }
  // Every branch still creates a real thread through _beginthreadex with the caller's stack, flags
  // and id. Only attempt threads get RunThenAbort and a heap-allocated Attempt as their entry
  // point and argument.
  static uintptr_t Create(void* security, unsigned stack, unsigned(__stdcall* start)(void*), void* argument,
                          unsigned flags, unsigned* id) {
    // Workers are created suspended; the end monitor is the first thread
    // after them, the attempts come later.
    if (flags & CREATE_SUSPENDED) {
      // The argument of a suspended thread is taken to be its ExecuteThread, so RunThenAbort can
      // abort it later.
      workers.push_back(static_cast<ExecuteThread*>(argument));
    } else if (!monitorSeen) {
      monitorSeen = true;
    } else {
      return _beginthreadex(security, stack, &RunThenAbort, new Attempt{start, argument}, flags, id);
    }
    return _beginthreadex(security, stack, start, argument, flags, id);
  }

  // Static because the hook is a plain function pointer that carries no user data.
  static inline std::vector<ExecuteThread*> workers;
  static inline bool monitorSeen = false;
  ThreadCreateFunction previous_;
};

// Runs the same check with setClock on and off. A worker aborted right after its fetch must leave
// no setter call and no fetched result, and the run itself must not throw.
TEST_F(NtpElementTest, WorkerAbortedAfterItsFetchNeitherWinsNorSetsTheClock) {
  for (const bool setClock : {true, false}) {
    clockCalls.clear();
    xml.setClock = setClock;
    {
      // Scoped so the hook is restored before the checks and before Release starts more threads.
      AbortAfterAttempt seam;
      EXPECT_EQ(0, ErrorCodeOf([&] { Run(NtpElement("enabled=\"true\" diff=\"0\" timeout=\"3000\"", {{"127.0.0.1"}})); }))
          << setClock;
    }
    EXPECT_TRUE(clockCalls.empty()) << setClock;
    EXPECT_FALSE(xml.result.ntpFetched) << setClock;
    EXPECT_EQ(std::vector<int>{EXECUTE_THREAD_ABORTED}, Statuses()) << setClock;
    Release();
  }
}

}  // namespace
