// TZelTimeSynchronizer_Sync with the clock seam in place: no clock changes.
#include <winsock2.h>  // before windows.h

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "UtilityLibrary/Interface/ZelTime.h"
#include "UtilityLibrary/Net/LocalClock.h"
#include "tests/support/RecordingClock.h"
#include "UtilityLibrary/tests/DebugLogCapture.h"
#include "UtilityLibrary/tests/NtpResponder.h"

using namespace Kestrel::Testing;

namespace {

// Each test starts with an empty call record, a clock that accepts, and RecordingSetLocalTime in
// place of the real clock function. TearDown puts the previous function back before deleting the
// synchronizer, and the log capture is set up first and torn down last.
class TimeSync : public DebugLogCapture {
 protected:
  void SetUp() override {
    DebugLogCapture::SetUp();
    clockCalls.clear();
    clockAnswer = TRUE;
    previousClock_ = Kestrel::Net::ReplaceSetLocalTime(&RecordingSetLocalTime);
  }
  void TearDown() override {
    Kestrel::Net::ReplaceSetLocalTime(previousClock_);
    if (synchronizer_) TZelTimeSynchronizer_Delete(synchronizer_);
    DebugLogCapture::TearDown();
  }

  // Runs one full exchange against a responder that lives only inside this call. The returned
  // handle is the member that TearDown deletes.
  TZelTimeSynchronizer* Fetched() {
    NtpResponder responder(123);
    EXPECT_EQ(TZelTimeSynchronizer_NewName(&synchronizer_, L"127.0.0.1"), ZEL_OK);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(TZelTimeSynchronizer_Progress(synchronizer_), ZEL_PENDING);
    Datagram request;
    EXPECT_TRUE(responder.ReceiveRequest(request));
    responder.Send(NtpResponder::Reply(request, kNtpSeconds2024, kHalfSecond));
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    TZelResult result;
    while ((result = TZelTimeSynchronizer_Progress(synchronizer_)) == ZEL_PENDING &&
           std::chrono::steady_clock::now() < end) {
      Sleep(1);
    }
    EXPECT_EQ(result, ZEL_OK);
    return synchronizer_;
  }

  // Keeps Winsock started for the fixture's lifetime.
  WinsockSession winsock_;
  TZelTimeSynchronizer* synchronizer_ = nullptr;

 private:
  Kestrel::Net::SetLocalTimeFunction previousClock_ = nullptr;
};

}  // namespace

// Sync hands the fetched SYSTEMTIME to the clock exactly once and byte-for-byte. The log is
// cleared first so that a success can be shown to write no records.
TEST_F(TimeSync, SetsTheClockToTheFetchedTime) {
  TZelTimeSynchronizer* synchronizer = Fetched();
  SYSTEMTIME fetched{};
  ASSERT_EQ(TZelTimeSynchronizer_GetTime(synchronizer, &fetched), ZEL_OK);
  Parts().clear();
  ASSERT_EQ(TZelTimeSynchronizer_Sync(synchronizer), ZEL_OK);
  ASSERT_EQ(clockCalls.size(), 1u);
  EXPECT_EQ(std::memcmp(&clockCalls[0], &fetched, sizeof(fetched)), 0);
  EXPECT_TRUE(Parts().empty());
}

// When the clock refuses, Sync fails and writes two error records, each split into prefix, message
// and newline parts.
TEST_F(TimeSync, RefusedClockIsAFailureWithItsRecords) {
  TZelTimeSynchronizer* synchronizer = Fetched();
  clockAnswer = FALSE;
  Parts().clear();
  EXPECT_EQ(TZelTimeSynchronizer_Sync(synchronizer), ZEL_E_FAILED);
  const std::vector<std::wstring> expected{L"[LIBRARY][ERROR][0] ", L"Failed to SetLocalTime().", L"\n",
                                           L"[LIBRARY][ERROR][0] ", L"Failed to update local time.", L"\n"};
  EXPECT_EQ(Parts(), expected);
}

// A synchronizer that never fetched still calls the clock, with an all-zero SYSTEMTIME, and
// reports ZEL_E_FAILED when the clock refuses it.
TEST_F(TimeSync, WithoutATimeTheZeroTimeGoesToTheClock) {
  ASSERT_EQ(TZelTimeSynchronizer_NewName(&synchronizer_, L"127.0.0.1"), ZEL_OK);
  clockAnswer = FALSE;  // as Windows refuses a zero SYSTEMTIME
  EXPECT_EQ(TZelTimeSynchronizer_Sync(synchronizer_), ZEL_E_FAILED);
  ASSERT_EQ(clockCalls.size(), 1u);
  EXPECT_EQ(clockCalls[0].wYear, 0);
  EXPECT_EQ(clockCalls[0].wMonth, 0);
}
