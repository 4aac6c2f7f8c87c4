// The rules of the Ntp element that need no time server: the verdict over
// the workers' statuses, the clock threshold and the monitor's time-out.
#include <gtest/gtest.h>

#include <vector>

#include "ScriptEngine/ExecuteNtpThread.h"

using namespace Kestrel::Harbor::LibSettingXml;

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

}  // namespace
