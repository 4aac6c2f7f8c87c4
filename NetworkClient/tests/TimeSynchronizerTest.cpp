// The time fetch against chronyd on 127.0.0.1:123 (with-chronyd.sh) and a
// silent UDP socket of the test's own on [::1]:123. No clock is set.
#include <winsock2.h>
#include <ws2tcpip.h>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "NetworkClient/TimeSynchronizer.h"
#include "tests/support/SilentUdpPeer.h"

namespace {

using Kestrel::Harbor::LibHarbor::TimeSynchronizer;
namespace TimeUtility = Kestrel::Harbor::LibHarbor::TimeUtility;

SYSTEMTIME Shifted(const SYSTEMTIME& time, long long milliseconds) {
  FILETIME file;
  SystemTimeToFileTime(&time, &file);
  ULARGE_INTEGER value;
  value.LowPart = file.dwLowDateTime;
  value.HighPart = file.dwHighDateTime;
  value.QuadPart += milliseconds * 10000;
  file.dwLowDateTime = value.LowPart;
  file.dwHighDateTime = value.HighPart;
  SYSTEMTIME shifted;
  FileTimeToSystemTime(&file, &shifted);
  return shifted;
}

TEST(TimeSynchronizerTest, FetchesLocalTimeFromServer) {
  TimeSynchronizer synchronizer;
  EXPECT_EQ(ZEL_E_ILLEGAL_STATE, synchronizer.GetLastResult());
  SYSTEMTIME time = {};
  ASSERT_TRUE(synchronizer.Fetch(L"127.0.0.1", time));
  EXPECT_EQ(ZEL_OK, synchronizer.GetLastResult());
  // chronyd serves this machine's clock.
  EXPECT_LT(TimeUtility::GetClockDifference(time), 5000.0L);
}

TEST(TimeSynchronizerTest, BindsThroughGivenModule) {
  const HMODULE ambry = GetModuleHandleW(L"Ambry.dll");
  ASSERT_NE(nullptr, ambry);
  TimeSynchronizer synchronizer;
  SYSTEMTIME time = {};
  EXPECT_TRUE(synchronizer.Fetch(L"127.0.0.1", time, ambry));

  TimeSynchronizer lacking;
  SYSTEMTIME untouched = {};
  untouched.wYear = 1999;
  EXPECT_FALSE(lacking.Fetch(L"127.0.0.1", untouched, GetModuleHandleW(L"kernel32.dll")));
  EXPECT_EQ(ZEL_E_ILLEGAL_STATE, lacking.GetLastResult());
  EXPECT_EQ(1999, untouched.wYear);
}

TEST(TimeSynchronizerTest, HostNameIsRefused) {
  TimeSynchronizer synchronizer;
  SYSTEMTIME time = {};
  time.wYear = 1999;
  EXPECT_FALSE(synchronizer.Fetch(L"localhost", time));
  EXPECT_EQ(ZEL_E_FAILED, synchronizer.GetLastResult());
  EXPECT_EQ(1999, time.wYear);
}

TEST(TimeSynchronizerTest, CancelEndsPolling) {
  Kestrel::Testing::SilentUdpPeer silent(123);
  ASSERT_TRUE(silent.Bound());
  TimeSynchronizer synchronizer;
  std::thread canceller([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    synchronizer.Cancel();
  });
  SYSTEMTIME time = {};
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(synchronizer.Fetch(L"::1", time));
  canceller.join();
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(250));
  EXPECT_EQ(ZEL_PENDING, synchronizer.GetLastResult());

  TimeSynchronizer early;
  early.Cancel();
  EXPECT_FALSE(early.Fetch(L"127.0.0.1", time));
  EXPECT_EQ(ZEL_E_ILLEGAL_STATE, early.GetLastResult());
}

TEST(TimeUtilityTest, ClockDifferenceOfEarlierTime) {
  SYSTEMTIME now;
  GetLocalTime(&now);
  const long double difference = TimeUtility::GetClockDifference(Shifted(now, -1500));
  EXPECT_NEAR(1500.0, static_cast<double>(difference), 100.0);
  EXPECT_NEAR(1500.0, static_cast<double>(TimeUtility::GetClockDifference(Shifted(now, 1500))), 100.0);
}

TEST(TimeUtilityTest, RefusedClockIsFalse) {
  // Only the refusal is tried here: a valid time would set this machine's clock.
  SYSTEMTIME invalid = {};
  invalid.wYear = 2026;
  invalid.wMonth = 13;
  invalid.wDay = 40;
  EXPECT_FALSE(TimeUtility::SetLocalClock(invalid));
}

}  // namespace
