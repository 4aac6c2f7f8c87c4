// The TZelTimeSynchronizer family through Ambry.dll's import library, against
// the test's own responder on 127.0.0.1:123.
#include <winsock2.h>  // before windows.h

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ctime>

#include "UtilityLibrary/Ambry.h"
#include "UtilityLibrary/Interface/ZelNetAddr.h"
#include "UtilityLibrary/Interface/ZelTime.h"
#include "UtilityLibrary/tests/NtpResponder.h"

using namespace Kestrel::Testing;

namespace {

// Keeps the library's socket layer up for the whole test; ZelInitialize is expected to return 1.
// As a fixture member declared before the responder, it is built before the responder and torn
// down after it.
struct Sockets {
  Sockets() { EXPECT_EQ(ZelInitialize(), 1); }
  ~Sockets() { ZelFinalize(); }
};

// Deletes the handle when the test ends; tests that delete it themselves must set it back to null.
struct Synchronizer {
  TZelTimeSynchronizer* handle = nullptr;
  ~Synchronizer() {
    if (handle) TZelTimeSynchronizer_Delete(handle);
  }
};

TZelTimeSynchronizer* ForLoopback() {
  TZelNetAddr* address = nullptr;
  EXPECT_EQ(TZelNetAddr_NewCS(&address, L"127.0.0.1"), ZEL_OK);
  TZelTimeSynchronizer* synchronizer = nullptr;
  EXPECT_EQ(TZelTimeSynchronizer_NewAddr(&synchronizer, address), ZEL_OK);
  TZelNetAddr_Delete(address);  // the synchronizer keeps its own copy
  return synchronizer;
}

// Calls Progress about once a millisecond until it stops returning ZEL_PENDING or the time runs
// out. The last result is returned, so ZEL_PENDING means the time expired without an answer.
TZelResult ProgressFor(TZelTimeSynchronizer* synchronizer, std::chrono::milliseconds time) {
  const auto end = std::chrono::steady_clock::now() + time;
  TZelResult result;
  while ((result = TZelTimeSynchronizer_Progress(synchronizer)) == ZEL_PENDING &&
         std::chrono::steady_clock::now() < end) {
    Sleep(1);
  }
  return result;
}

// SetUp switches the process to Tokyo time so that the expected local time is fixed, and the
// responder listens on port 123 for every test.
class TimeExports : public ::testing::Test {
 protected:
  void SetUp() override { UseTokyoTime(); }
  Sockets sockets;
  NtpResponder responder{123};

  // Drives the synchronizer until the responder has its request.
  Datagram RequestOf(TZelTimeSynchronizer* synchronizer) {
    // Expects exactly three pending Progress calls before the datagram is read; the request must
    // already be on the wire by then.
    int pending = 0;
    for (; pending < 3; ++pending) EXPECT_EQ(TZelTimeSynchronizer_Progress(synchronizer), ZEL_PENDING);
    Datagram request;
    EXPECT_TRUE(responder.ReceiveRequest(request));
    return request;
  }
};

}  // namespace

// Before any reply GetTime is ZEL_E_ILLEGAL_STATE. The request must be 48 bytes with first byte
// 0x1B and a non-zero last eight bytes, which the reply echoes back.
TEST_F(TimeExports, ReplyTimeArrivesAsLocalTime) {
  Synchronizer sync{ForLoopback()};
  ASSERT_NE(sync.handle, nullptr);
  SYSTEMTIME time{};
  EXPECT_EQ(TZelTimeSynchronizer_GetTime(sync.handle, &time), ZEL_E_ILLEGAL_STATE);
  const Datagram request = RequestOf(sync.handle);
  ASSERT_EQ(request.size(), 48u);
  EXPECT_EQ(request[0], 0x1B);
  EXPECT_NE(Datagram(request.begin() + 40, request.end()), Datagram(8, 0));
  responder.Send(NtpResponder::Reply(request, kNtpSeconds2024, kHalfSecond));
  ASSERT_EQ(ProgressFor(sync.handle, std::chrono::seconds(5)), ZEL_OK);
  ASSERT_EQ(TZelTimeSynchronizer_GetTime(sync.handle, &time), ZEL_OK);
  ExpectNewYear2024InTokyo(time);
  // After success, a further Progress stays ZEL_OK and GetTime returns byte-for-byte the same
  // SYSTEMTIME.
  EXPECT_EQ(TZelTimeSynchronizer_Progress(sync.handle), ZEL_OK);  // again, the same time
  SYSTEMTIME again{};
  ASSERT_EQ(TZelTimeSynchronizer_GetTime(sync.handle, &again), ZEL_OK);
  EXPECT_EQ(std::memcmp(&time, &again, sizeof(time)), 0);
}

// Each forged reply gets its own synchronizer. It must leave the exchange pending for 300 ms
// without a time, and the genuine reply to the same request is then still accepted.
TEST_F(TimeExports, ForgedRepliesNeverSetTheTime) {
  for (const ForgedReply& forged : ForgedReplies()) {
    SCOPED_TRACE(forged.name);
    Synchronizer sync{ForLoopback()};
    const Datagram request = RequestOf(sync.handle);
    SendForgedReply(responder, forged, request);
    EXPECT_EQ(ProgressFor(sync.handle, std::chrono::milliseconds(300)), ZEL_PENDING);
    SYSTEMTIME time{};
    EXPECT_EQ(TZelTimeSynchronizer_GetTime(sync.handle, &time), ZEL_E_ILLEGAL_STATE);
    // The server's real answer still counts afterwards.
    responder.Send(NtpResponder::Reply(request, kNtpSeconds2024, kHalfSecond));
    ASSERT_EQ(ProgressFor(sync.handle, std::chrono::seconds(5)), ZEL_OK);
    ASSERT_EQ(TZelTimeSynchronizer_GetTime(sync.handle, &time), ZEL_OK);
    ExpectNewYear2024InTokyo(time);
  }
}

// A numeric host text works with NewName too. With no reply the exchange stays pending; the
// explicit Delete returns ZEL_OK, and the handle is cleared so the destructor does not delete it
// again.
TEST_F(TimeExports, NumericNameAndSilentServer) {
  Synchronizer sync;
  ASSERT_EQ(TZelTimeSynchronizer_NewName(&sync.handle, L"127.0.0.1"), ZEL_OK);
  RequestOf(sync.handle);  // nothing sent back
  EXPECT_EQ(ProgressFor(sync.handle, std::chrono::milliseconds(300)), ZEL_PENDING);
  SYSTEMTIME time{};
  EXPECT_EQ(TZelTimeSynchronizer_GetTime(sync.handle, &time), ZEL_E_ILLEGAL_STATE);
  EXPECT_EQ(TZelTimeSynchronizer_Delete(sync.handle), ZEL_OK);
  sync.handle = nullptr;
}

// Fetch returns ZEL_OK without waiting for an answer. The request is read after two further
// Progress calls, where RequestOf uses three, because Fetch has already done a step.
TEST_F(TimeExports, FetchSendsButReportsNoTimeItNeverReceived) {
  Synchronizer sync{ForLoopback()};
  EXPECT_EQ(TZelTimeSynchronizer_Fetch(sync.handle), ZEL_OK);
  SYSTEMTIME time{};
  EXPECT_EQ(TZelTimeSynchronizer_GetTime(sync.handle, &time), ZEL_E_ILLEGAL_STATE);
  // Progress carries the same exchange on.
  EXPECT_EQ(TZelTimeSynchronizer_Progress(sync.handle), ZEL_PENDING);
  EXPECT_EQ(TZelTimeSynchronizer_Progress(sync.handle), ZEL_PENDING);
  Datagram request;
  ASSERT_TRUE(responder.ReceiveRequest(request));
  responder.Send(NtpResponder::Reply(request, kNtpSeconds2024, kHalfSecond));
  ASSERT_EQ(ProgressFor(sync.handle, std::chrono::seconds(5)), ZEL_OK);
  ASSERT_EQ(TZelTimeSynchronizer_GetTime(sync.handle, &time), ZEL_OK);
  ExpectNewYear2024InTokyo(time);
}

// Null out-pointers or sources are refused without writing the handle. An unresolvable name still
// creates a synchronizer, but every Progress then fails. A null time pointer is refused even
// before the state check.
TEST_F(TimeExports, NullArgumentsAndUnresolvableName) {
  TZelTimeSynchronizer* handle = nullptr;
  TZelNetAddr* address = nullptr;
  ASSERT_EQ(TZelNetAddr_NewCS(&address, L"127.0.0.1"), ZEL_OK);
  EXPECT_EQ(TZelTimeSynchronizer_NewName(nullptr, L"x"), ZEL_E_INVALID_ARGUMENT);
  EXPECT_EQ(TZelTimeSynchronizer_NewName(&handle, nullptr), ZEL_E_INVALID_ARGUMENT);
  EXPECT_EQ(TZelTimeSynchronizer_NewAddr(nullptr, address), ZEL_E_INVALID_ARGUMENT);
  EXPECT_EQ(TZelTimeSynchronizer_NewAddr(&handle, nullptr), ZEL_E_INVALID_ARGUMENT);
  EXPECT_EQ(handle, nullptr);
  SYSTEMTIME time{};
  EXPECT_EQ(TZelTimeSynchronizer_Progress(nullptr), ZEL_E_INVALID_ARGUMENT);
  EXPECT_EQ(TZelTimeSynchronizer_Fetch(nullptr), ZEL_E_INVALID_ARGUMENT);
  EXPECT_EQ(TZelTimeSynchronizer_GetTime(nullptr, &time), ZEL_E_INVALID_ARGUMENT);
  EXPECT_EQ(TZelTimeSynchronizer_Sync(nullptr), ZEL_E_INVALID_ARGUMENT);
  EXPECT_EQ(TZelTimeSynchronizer_Delete(nullptr), ZEL_E_INVALID_ARGUMENT);
  TZelNetAddr_Delete(address);

  Synchronizer sync;
  ASSERT_EQ(TZelTimeSynchronizer_NewName(&sync.handle, L"no-such-host.invalid"), ZEL_OK);
  EXPECT_EQ(TZelTimeSynchronizer_GetTime(sync.handle, nullptr), ZEL_E_INVALID_ARGUMENT);
  EXPECT_EQ(TZelTimeSynchronizer_Progress(sync.handle), ZEL_E_FAILED);
  EXPECT_EQ(TZelTimeSynchronizer_Progress(sync.handle), ZEL_E_FAILED);
  EXPECT_EQ(TZelTimeSynchronizer_GetTime(sync.handle, &time), ZEL_E_ILLEGAL_STATE);
}
