/*
 * Tests the event-log writer through its testing seam. SetApiForTesting swaps the three advapi32
 * calls for fakes that copy their arguments into one global Recorded. Each fixture test resets
 * that record in SetUp, installs the fakes, calls EventLog::Write once and checks what the writer
 * passed on. The record is global because the fakes are plain function pointers with no context
 * argument. TearDown passes nullptr to remove the fakes, and a separate test checks how
 * SourceNameOf derives a source name from a module path.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "NetworkClient/EventLog.h"
#include "NetworkClient/PathUtility.h"

using namespace Kestrel::Harbor;
using namespace Kestrel::Harbor::LibHarbor;

namespace {

// Records what the writer hands to the three advapi32 functions.
struct Recorded {
  // Starts as "(unset)" so a test can tell a register call that never happened from one that
  // passed a null server, which FakeRegister stores as "(null)".
  std::wstring server = L"(unset)";
  std::wstring source;
  WORD type = 0;
  // Category and event id start at 99 so the expected zeros prove the writer passed them and did
  // not just leave the defaults.
  WORD category = 99;
  DWORD eventId = 99;
  std::vector<std::wstring> strings;
  int deregistered = 0;
  // When set, FakeRegister returns a null handle, which lets a test check the writer's path when
  // no source can be registered.
  bool failRegister = false;
};
Recorded recorded;
// Any non-null handle value works here; the report and deregister fakes only check that they get
// back the same one FakeRegister handed out.
const HANDLE kFakeLog = reinterpret_cast<HANDLE>(0x1234);

HANDLE WINAPI FakeRegister(LPCWSTR server, LPCWSTR source) {
  recorded.server = server ? server : L"(null)";
  recorded.source = source;
  return recorded.failRegister ? nullptr : kFakeLog;
}
BOOL WINAPI FakeReport(HANDLE log, WORD type, WORD category, DWORD eventId, PSID, WORD count, DWORD, LPCWSTR* strings,
                       LPVOID) {
  EXPECT_EQ(kFakeLog, log);
  recorded.type = type;
  recorded.category = category;
  recorded.eventId = eventId;
  // Copies each of the count strings, so strings.size() is the number of strings the writer
  // reported.
  for (WORD i = 0; i < count; ++i) recorded.strings.emplace_back(strings[i]);
  return TRUE;
}
BOOL WINAPI FakeDeregister(HANDLE log) {
  EXPECT_EQ(kFakeLog, log);
  ++recorded.deregistered;
  return TRUE;
}

// Per-test reset of the record and the fake table; api_ is a member so its address stays valid for
// as long as the seam points at it.
class EventLogSeam : public ::testing::Test {
 protected:
  void SetUp() override {
    recorded = Recorded();
    EventLog::SetApiForTesting(&api_);
  }
  void TearDown() override { EventLog::SetApiForTesting(nullptr); }
  EventLog::Api api_{FakeRegister, FakeReport, FakeDeregister};
};

}  // namespace

// Write must register with a null server and a source named after the running program, report one
// formatted string with CRLF added and type, category 0 and id 0, then deregister exactly once.
TEST_F(EventLogSeam, ReportsOneFormattedStringUnderTheProgramName) {
  EventLog::Write(EVENTLOG_ERROR_TYPE, L"%s failed with %d", L"IPv6", 5);
  EXPECT_EQ(L"(null)", recorded.server);
  EXPECT_EQ(L"NetworkClientTests", recorded.source);
  EXPECT_EQ(EVENTLOG_ERROR_TYPE, recorded.type);
  EXPECT_EQ(0, recorded.category);
  EXPECT_EQ(0u, recorded.eventId);
  ASSERT_EQ(1u, recorded.strings.size());
  EXPECT_EQ(L"IPv6 failed with 5\r\n", recorded.strings[0]);
  EXPECT_EQ(1, recorded.deregistered);
}

// The argument is substituted as plain text: its % directives show up unchanged instead of being
// formatted a second time.
TEST_F(EventLogSeam, ArgumentTextIsNotReadAsAFormat) {
  EventLog::Write(EVENTLOG_INFORMATION_TYPE, L"%s", L"100%s %d done");
  ASSERT_EQ(1u, recorded.strings.size());
  EXPECT_EQ(L"100%s %d done\r\n", recorded.strings[0]);
  EXPECT_EQ(EVENTLOG_INFORMATION_TYPE, recorded.type);
}

// With a null handle from register, nothing is reported and deregister is never called, so strings
// stays empty and the count stays 0.
TEST_F(EventLogSeam, NoSourceHandleMeansNoReport) {
  recorded.failRegister = true;
  EventLog::Write(EVENTLOG_ERROR_TYPE, L"text");
  EXPECT_TRUE(recorded.strings.empty());
  EXPECT_EQ(0, recorded.deregistered);
}

TEST(EventLogSourceName, IsTheFileNameWithoutExtension) {
  struct Case {
    const wchar_t* path;
    const wchar_t* source;
  } cases[] = {
      {L"C:\\x\\Assay.exe", L"Assay"},
      {L"C:\\x.y\\Fettle.exe", L"Fettle"},
      {L"C:\\x.y\\Gauge", L"Gauge"},
      {L"Plain.tool.exe", L"Plain.tool"},
  };
  // Only the last extension of the file name goes: a dot in a folder name is ignored, a name with
  // no extension is kept whole, and "Plain.tool.exe" keeps "Plain.tool".
  for (const Case& c : cases) EXPECT_EQ(c.source, EventLog::SourceNameOf(c.path)) << c.path;
}
