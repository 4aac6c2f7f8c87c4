/*
 * Tests the NTP client pieces against a local responder and fake system hooks. The NtpRequest
 * fixture tests steer one exchange through Step(), SendRequest and DriveFor, with the responder
 * replying on loopback. The packet, resolver and clock tests call the free functions directly.
 * Global state (fakeList, fakeFails, the counters and the installed SetLocalTime hook) is shared
 * across tests, so each test resets what it reads and restores what it replaces.
 */
#include <winsock2.h>  // before windows.h
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ctime>

#include "UtilityLibrary/Net/LocalClock.h"
#include "UtilityLibrary/Net/NtpNameResolver.h"
#include "UtilityLibrary/Net/NtpPacket.h"
#include "UtilityLibrary/Net/NtpRequest.h"
#include "UtilityLibrary/tests/NtpResponder.h"

using namespace Kestrel::Net;
using namespace Kestrel::Testing;

namespace {

// Registered at namespace scope, so SetUp runs before every test and all expected local times
// below are Tokyo times.
struct TokyoTime : ::testing::Environment {
  void SetUp() override { UseTokyoTime(); }
};
// The pointer is kept only so that registration happens during static initialisation; gtest owns
// the environment object.
const auto* const tokyoTime = ::testing::AddGlobalTestEnvironment(new TokyoTime);

class NtpRequestTest : public ::testing::Test {
 protected:
  // Members are constructed in declaration order, so this session exists before the responder is
  // built and outlives it on destruction.
  WinsockSession winsock;
  NtpResponder responder;

  TZelIpAddr Loopback() const {
    TZelIpAddr address{};
    address.type = 4;
    address.address[0] = 127;
    address.address[3] = 1;
    return address;
  }

  // Steps until the exchange leaves Pending or the time is up.
  static NtpStep DriveFor(NtpRequest& request, std::chrono::milliseconds time) {
    // Step is called before the deadline is checked, so the request is stepped at least once even
    // with a zero time. If time runs out, the last step (Pending) is returned.
    const auto end = std::chrono::steady_clock::now() + time;
    NtpStep step = NtpStep::Pending;
    while ((step = request.Step()) == NtpStep::Pending && std::chrono::steady_clock::now() < end) Sleep(1);
    return step;
  }

  // Steps until the request has been sent and returns it as the server saw it.
  Datagram SendRequest(NtpRequest& request) {
    Datagram seen;
    // The test expects three Pending steps to be enough for the datagram to reach the responder
    // before it is read.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(request.Step(), NtpStep::Pending);
    EXPECT_TRUE(responder.ReceiveRequest(seen));
    return seen;
  }
};

}  // namespace

TEST_F(NtpRequestTest, RequestCarriesAFreshRandomTransmitTimestamp) {
  NtpRequest first(Loopback(), responder.Port());
  const Datagram a = SendRequest(first);
  NtpRequest second(Loopback(), responder.Port());
  const Datagram b = SendRequest(second);
  // Both requests must be exactly 48 bytes, with bytes 1 to 39 zero and only the last 8 bytes
  // carrying data.
  ASSERT_EQ(a.size(), 48u);
  ASSERT_EQ(b.size(), 48u);
  EXPECT_EQ(a[0], 0x1B);
  EXPECT_EQ(Datagram(a.begin() + 1, a.begin() + 40), Datagram(39, 0));
  EXPECT_NE(Datagram(a.begin() + 40, a.end()), Datagram(8, 0));
  // Comparing two separate requests checks that the final 8 bytes are generated for each request
  // and not constant.
  EXPECT_NE(Datagram(a.begin() + 40, a.end()), Datagram(b.begin() + 40, b.end()));
}

TEST_F(NtpRequestTest, ValidReplyGivesItsTransmitTimeAsLocalTime) {
  NtpRequest request(Loopback(), responder.Port());
  SYSTEMTIME time{};
  // Before any reply, GetTime must report failure and leave the caller's struct alone.
  EXPECT_FALSE(request.GetTime(time));
  const Datagram seen = SendRequest(request);
  responder.Send(NtpResponder::Reply(seen, kNtpSeconds2024, kHalfSecond));
  ASSERT_EQ(DriveFor(request, std::chrono::seconds(5)), NtpStep::Done);
  EXPECT_EQ(request.State(), 5);
  ASSERT_TRUE(request.GetTime(time));
  ExpectNewYear2024InTokyo(time);
  // Further steps answer Done again with the same time.
  EXPECT_EQ(request.Step(), NtpStep::Done);
  SYSTEMTIME again{};
  ASSERT_TRUE(request.GetTime(again));
  // memcmp compares the whole struct, including day of week, so the repeated result must be
  // identical in every field.
  EXPECT_EQ(std::memcmp(&time, &again, sizeof(time)), 0);
}

TEST_F(NtpRequestTest, LongerReplyIsReadFromItsFirst48Bytes) {
  NtpRequest request(Loopback(), responder.Port());
  const Datagram seen = SendRequest(request);
  Datagram reply = NtpResponder::Reply(seen, kNtpSeconds2024, kHalfSecond);
  // resize keeps the first 48 bytes of the valid reply and pads with 0x5A up to 68 bytes.
  reply.resize(68, 0x5A);  // an extension field or MAC after the header
  responder.Send(reply);
  ASSERT_EQ(DriveFor(request, std::chrono::seconds(5)), NtpStep::Done);
  SYSTEMTIME time{};
  ASSERT_TRUE(request.GetTime(time));
  ExpectNewYear2024InTokyo(time);
}

TEST_F(NtpRequestTest, ForgedRepliesAreSkippedAndTheRealOneCounts) {
  for (const ForgedReply& forged : ForgedReplies()) {
    SCOPED_TRACE(forged.name);
    NtpRequest request(Loopback(), responder.Port());
    const Datagram seen = SendRequest(request);
    // Each forged datagram must be ignored without ending the exchange. The same request then
    // still accepts the genuine reply sent afterwards.
    SendForgedReply(responder, forged, seen);
    EXPECT_EQ(DriveFor(request, std::chrono::milliseconds(300)), NtpStep::Pending);
    SYSTEMTIME time{};
    EXPECT_FALSE(request.GetTime(time));
    responder.Send(NtpResponder::Reply(seen, kNtpSeconds2024, kHalfSecond));
    ASSERT_EQ(DriveFor(request, std::chrono::seconds(5)), NtpStep::Done);
    ASSERT_TRUE(request.GetTime(time));
    ExpectNewYear2024InTokyo(time);
  }
}

TEST_F(NtpRequestTest, SilentServerStaysPendingAndDestructionClosesTheSocket) {
  // Held in a unique_ptr so it can be destroyed mid-test while still Pending.
  auto request = std::make_unique<NtpRequest>(Loopback(), responder.Port());
  SendRequest(*request);
  EXPECT_EQ(DriveFor(*request, std::chrono::milliseconds(300)), NtpStep::Pending);
  EXPECT_EQ(request->State(), 4);
  request.reset();  // abandoned: no leak, no crash
}

TEST_F(NtpRequestTest, UnreachableServerFails) {
  uint16_t closedPort;
  {
    // The responder binds a port and closes it when this scope ends, leaving a loopback port that
    // is likely to have no listener.
    NtpResponder gone;
    closedPort = gone.Port();
  }
  NtpRequest request(Loopback(), closedPort);
  const NtpStep step = DriveFor(request, std::chrono::seconds(2));
  // Windows reports the refused port on the next receive; a stack that
  // drops it keeps the exchange pending.
  EXPECT_NE(step, NtpStep::Done);
  SYSTEMTIME time{};
  EXPECT_FALSE(request.GetTime(time));
  if (step == NtpStep::Failed) {
    EXPECT_EQ(request.State(), 6);
    // Once Failed, further steps keep answering Failed.
    EXPECT_EQ(request.Step(), NtpStep::Failed);
  }
}

TEST(NtpPacket, TimestampConversion) {
  UseTokyoTime();
  SYSTEMTIME time{};
  // Worked truncation: 0xFFFFFFFF / 2^32 * 1000 = 999.9999…, which gives 999. 4294968 / 2^32 *
  // 1000 = 1.0000001, which gives 1.
  ASSERT_TRUE(NtpTimestampToLocalTime({kNtpSeconds2024, kHalfSecond}, time));
  ExpectNewYear2024InTokyo(time);

  // Milliseconds are truncated and the largest fraction stays below 1000.
  ASSERT_TRUE(NtpTimestampToLocalTime({kNtpSeconds2024, 0xFFFFFFFFu}, time));
  EXPECT_EQ(time.wMilliseconds, 999);
  ASSERT_TRUE(NtpTimestampToLocalTime({kNtpSeconds2024, 4294968u}, time));  // just over 1 ms
  EXPECT_EQ(time.wMilliseconds, 1);

  // Seconds below 2^31 belong to the era after 2036-02-07.
  ASSERT_TRUE(NtpTimestampToLocalTime({0x00000000u, 0}, time));
  EXPECT_EQ(time.wYear, 2036);
  EXPECT_EQ(time.wMonth, 2);
  EXPECT_EQ(time.wDay, 7);
  // 2036-02-07 06:28:16 UTC, shifted nine hours to Tokyo local time.
  EXPECT_EQ(time.wHour, 6 + 9);
  EXPECT_EQ(time.wMinute, 28);
  EXPECT_EQ(time.wSecond, 16);
}

TEST(NtpPacket, ReplyChecks) {
  // A fixed transmit value lets Reply echo it, so the good reply matches this request.
  const NtpPacket request = MakeNtpClientRequest(0x0102030405060708ull);
  const Datagram sent(request.begin(), request.end());
  const Datagram good = NtpResponder::Reply(sent, kNtpSeconds2024, 0);
  EXPECT_TRUE(IsAcceptableNtpReply(good.data(), good.size(), request));
  // A null buffer is rejected even with a plausible length.
  EXPECT_FALSE(IsAcceptableNtpReply(nullptr, 48, request));
  for (const ForgedReply& forged : ForgedReplies()) {
    if (forged.fromOtherPort || forged.inTwoHalves) continue;  // checked by the request
    const Datagram reply = forged.make(sent);
    EXPECT_FALSE(IsAcceptableNtpReply(reply.data(), reply.size(), request)) << forged.name;
  }
  // Stratum 1 and 15 and leap indicators 0 to 2 are fine.
  for (uint8_t first : {uint8_t{0x24}, uint8_t{0x64}, uint8_t{0xA4}, uint8_t{0x1C}}) {
    for (uint8_t stratum : {uint8_t{1}, uint8_t{15}}) {
      Datagram reply = good;
      reply[0] = first;
      reply[1] = stratum;
      EXPECT_TRUE(IsAcceptableNtpReply(reply.data(), reply.size(), request)) << int(first) << " " << int(stratum);
    }
  }
}

namespace {

// A resolver whose list is a fixed sequence of addresses.
std::vector<TZelIpAddr> fakeList;
bool fakeFails = false;
int fakeCalls = 0;

// Stands in for getaddrinfo. It counts every call, fails with WSAHOST_NOT_FOUND while fakeFails is
// set, and otherwise returns fakeList as a heap-allocated linked list.
int FakeGetAddrInfo(const wchar_t*, const wchar_t*, const ADDRINFOA*, ADDRINFOA** result) {
  ++fakeCalls;
  if (fakeFails) return WSAHOST_NOT_FOUND;
  ADDRINFOA* head = nullptr;
  // Walking backwards and prepending keeps the list order. For [A, B, C], C is built first, then
  // B→C, then A→B→C.
  for (auto it = fakeList.rbegin(); it != fakeList.rend(); ++it) {
    auto* entry = new ADDRINFOA{};
    // Any type other than 4 is treated as IPv6 and copies all 16 address bytes.
    if (it->type == 4) {
      auto* v4 = new sockaddr_in{};
      v4->sin_family = AF_INET;
      std::memcpy(&v4->sin_addr, it->address, 4);
      entry->ai_family = AF_INET;
      entry->ai_addr = reinterpret_cast<sockaddr*>(v4);
      entry->ai_addrlen = sizeof(*v4);
    } else {
      auto* v6 = new sockaddr_in6{};
      v6->sin6_family = AF_INET6;
      std::memcpy(&v6->sin6_addr, it->address, 16);
      entry->ai_family = AF_INET6;
      entry->ai_addr = reinterpret_cast<sockaddr*>(v6);
      entry->ai_addrlen = sizeof(*v6);
    }
    entry->ai_next = head;
    head = entry;
  }
  *result = head;
  return 0;
}

int freedLists = 0;
// Counts calls so tests can check that every returned list is freed once. Each sockaddr is deleted
// as the type it was allocated with, chosen by ai_family.
void FakeFreeAddrInfo(ADDRINFOA* list) {
  ++freedLists;
  while (list) {
    ADDRINFOA* next = list->ai_next;
    if (list->ai_family == AF_INET) delete reinterpret_cast<sockaddr_in*>(list->ai_addr);
    else delete reinterpret_cast<sockaddr_in6*>(list->ai_addr);
    delete list;
    list = next;
  }
}

const Kestrel::Socket::NameResolverFunctions kFake{&FakeGetAddrInfo, &FakeFreeAddrInfo};

// Puts `last` in the final byte of a 4- or 16-byte address; all other bytes are zero.
TZelIpAddr Address(int32_t type, uint8_t last) {
  TZelIpAddr address{};
  address.type = type;
  address.address[type == 4 ? 3 : 15] = last;
  return address;
}

}  // namespace

TEST(NtpNameResolver, PrefersTheFirstIpv4AddressElseTheLastIpv6) {
  using Kestrel::Socket::ResolveName;
  const struct {
    std::vector<TZelIpAddr> list;
    int result;
    TZelIpAddr chosen;
  } cases[] = {
      {{Address(6, 1), Address(4, 2), Address(4, 3)}, -9, Address(4, 2)},
      {{Address(4, 7)}, -9, Address(4, 7)},
      {{Address(6, 1), Address(6, 5)}, 0, Address(6, 5)},
  };
  for (const auto& c : cases) {
    fakeList = c.list;
    fakeFails = false;
    freedLists = 0;
    NtpNameResolver resolver(L"ntp.test");
    EXPECT_EQ(ResolveName(&resolver, L"ntp.test", &kFake), c.result);
    ASSERT_TRUE(resolver.Address().has_value());
    EXPECT_EQ(resolver.Address()->type, c.chosen.type);
    EXPECT_EQ(std::memcmp(resolver.Address()->address, c.chosen.address, 16), 0);
    // Exactly one list is freed per ResolveName call, whichever address wins.
    EXPECT_EQ(freedLists, 1);
  }
}

TEST(NtpNameResolver, FailuresAndMissingArguments) {
  using Kestrel::Socket::ResolveName;
  // fakeFails is global and stays set until reset further down.
  fakeFails = true;
  NtpNameResolver resolver(L"nowhere.test");
  EXPECT_EQ(ResolveName(&resolver, L"nowhere.test", &kFake), -5);
  EXPECT_FALSE(resolver.Address().has_value());
  // A missing resolver, name or function table gives -2 without depending on fakeFails.
  EXPECT_EQ(ResolveName(nullptr, L"x", &kFake), -2);
  EXPECT_EQ(ResolveName(&resolver, nullptr, &kFake), -2);
  EXPECT_EQ(ResolveName(&resolver, L"x", nullptr), -2);

  // A handler that stops before the lookup: no lookup happens.
  struct Refusing : NtpNameResolver {
    Refusing() : NtpNameResolver(L"x") {}
    int OnResolving(const std::wstring&) override { return -9; }
  } refusing;
  fakeFails = false;
  // The counter is zeroed here so the check below sees only calls made after OnResolving refuses.
  fakeCalls = 0;
  EXPECT_EQ(ResolveName(&refusing, L"x", &kFake), -9);
  EXPECT_EQ(fakeCalls, 0);
}

TEST(NtpNameResolver, SystemResolverFindsLoopback) {
  // The real resolver needs an active Winsock session, unlike the fakes above.
  WinsockSession winsock;
  NtpNameResolver resolver(L"127.0.0.1");
  EXPECT_EQ(Kestrel::Socket::ResolveName(&resolver, L"127.0.0.1", &Kestrel::Socket::SystemNameResolver()), -9);
  ASSERT_TRUE(resolver.Address().has_value());
  EXPECT_EQ(resolver.Address()->type, 4);
  EXPECT_EQ(resolver.Address()->address[0], 127);
  EXPECT_EQ(resolver.Address()->address[3], 1);
}

namespace {
SYSTEMTIME clockGiven{};
int clockCalls = 0;
BOOL WINAPI RecordingSetLocalTime(const SYSTEMTIME* time) {
  ++clockCalls;
  clockGiven = *time;
  // Succeeds only for years of 1601 or later, so the zeroed SYSTEMTIME below yields FALSE.
  // SetLocalClock is expected to pass that result through.
  return time->wYear >= 1601;
}
}  // namespace

TEST(LocalClock, GoesThroughTheInstalledFunction) {
  const SetLocalTimeFunction previous = ReplaceSetLocalTime(&RecordingSetLocalTime);
  // A null previous hook means the system function is in use.
  EXPECT_EQ(previous, nullptr);  // the system's
  SYSTEMTIME time{};
  time.wYear = 2024;
  time.wMonth = 1;
  time.wDay = 1;
  EXPECT_TRUE(SetLocalClock(time));
  EXPECT_EQ(clockGiven.wYear, 2024);
  EXPECT_FALSE(SetLocalClock(SYSTEMTIME{}));
  EXPECT_EQ(clockCalls, 2);
  EXPECT_EQ(ReplaceSetLocalTime(nullptr), &RecordingSetLocalTime);
  // Restores the original hook so later tests see the system function again.
  EXPECT_EQ(ReplaceSetLocalTime(previous), nullptr);
}
