// The TZelTimeSynchronizer family through Ambry.dll against chronyd serving
// its clock on 127.0.0.1:123 (started by with-chronyd.sh).
#include <winsock2.h>  // before windows.h

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ctime>

#include "UtilityLibrary/Ambry.h"
#include "UtilityLibrary/Interface/ZelNetAddr.h"
#include "UtilityLibrary/Interface/ZelTime.h"
#include "UtilityLibrary/tests/NtpResponder.h"

using Kestrel::Testing::UseTokyoTime;

namespace {

// Gives the time as FILETIME ticks of 100 ns in a signed value, so two times can be subtracted
// into a negative difference. A failed conversion is recorded as a test failure and gives 0, since
// the FILETIME starts zeroed.
int64_t Ticks(const SYSTEMTIME& time) {
  FILETIME file{};
  EXPECT_TRUE(SystemTimeToFileTime(&time, &file));
  return static_cast<int64_t>((uint64_t{file.dwHighDateTime} << 32) | file.dwLowDateTime);
}

// FILETIME counts 100-ns ticks, so a second is 10,000,000 of them.
constexpr int64_t kTicksPerSecond = 10000000;

class NtpServer : public ::testing::Test {
 protected:
  void SetUp() override {
    // The time zone is set to UTC+9 before the library is initialized, and ZelInitialize must
    // answer 1 for any test to run.
    UseTokyoTime();
    ASSERT_EQ(ZelInitialize(), 1);
  }
  void TearDown() override { ZelFinalize(); }

  // Drives the exchange to its end; the time it gave.
  static void Fetch(TZelTimeSynchronizer* synchronizer, SYSTEMTIME& time) {
    // Polls on the steady clock until Progress stops answering ZEL_PENDING or 10 s pass. If the
    // deadline passes while it is still pending, result stays ZEL_PENDING and the ASSERT below
    // ends the test. At least three pending polls are required, so an exchange that finishes at
    // once fails the EXPECT_GE.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    TZelResult result;
    int pending = 0;
    while ((result = TZelTimeSynchronizer_Progress(synchronizer)) == ZEL_PENDING &&
           std::chrono::steady_clock::now() < end) {
      ++pending;
      Sleep(1);
    }
    ASSERT_EQ(result, ZEL_OK);
    EXPECT_GE(pending, 3);
    ASSERT_EQ(TZelTimeSynchronizer_GetTime(synchronizer, &time), ZEL_OK);
  }

  // The server serves this machine's clock: the answer is now, in UTC+9.
  static void ExpectNowInTokyo(const SYSTEMTIME& time) {
    SYSTEMTIME utc{};
    GetSystemTime(&utc);
    // The expected value is UTC plus 9 × 3600 × 10,000,000 = 324,000,000,000 ticks. The allowed
    // drift is 5 s, which is 50,000,000 ticks either way.
    const int64_t difference = Ticks(time) - (Ticks(utc) + 9 * 3600 * kTicksPerSecond);
    EXPECT_LT(std::llabs(difference), 5 * kTicksPerSecond) << time.wYear << "-" << time.wMonth << "-" << time.wDay
                                                           << " " << time.wHour << ":" << time.wMinute;
    // SystemTimeToFileTime ignores wDayOfWeek and FileTimeToSystemTime fills it in again, so this
    // round trip recomputes the weekday for comparison with the one the library gave.
    SYSTEMTIME normalised{};
    FILETIME file{};
    ASSERT_TRUE(SystemTimeToFileTime(&time, &file));
    ASSERT_TRUE(FileTimeToSystemTime(&file, &normalised));
    EXPECT_EQ(time.wDayOfWeek, normalised.wDayOfWeek);
  }
};

}  // namespace

// Deleting the address before Fetch means the synchronizer has to work on its own after being
// created from the address.
TEST_F(NtpServer, TimeOfAServerGivenByAddress) {
  TZelNetAddr* address = nullptr;
  ASSERT_EQ(TZelNetAddr_NewCS(&address, L"127.0.0.1"), ZEL_OK);
  TZelTimeSynchronizer* synchronizer = nullptr;
  ASSERT_EQ(TZelTimeSynchronizer_NewAddr(&synchronizer, address), ZEL_OK);
  ASSERT_EQ(TZelNetAddr_Delete(address), ZEL_OK);
  SYSTEMTIME time{};
  Fetch(synchronizer, time);
  ExpectNowInTokyo(time);
  EXPECT_EQ(TZelTimeSynchronizer_Delete(synchronizer), ZEL_OK);
}

TEST_F(NtpServer, TimeOfAServerGivenByName) {
  TZelTimeSynchronizer* synchronizer = nullptr;
  // Here the server is reached by name, so "localhost" has to be resolved before the exchange.
  ASSERT_EQ(TZelTimeSynchronizer_NewName(&synchronizer, L"localhost"), ZEL_OK);
  SYSTEMTIME time{};
  Fetch(synchronizer, time);
  ExpectNowInTokyo(time);
  EXPECT_EQ(TZelTimeSynchronizer_Delete(synchronizer), ZEL_OK);
}
