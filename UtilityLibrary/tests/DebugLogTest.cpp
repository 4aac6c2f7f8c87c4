/*
 * Tests the debug log. Category and level names come from a log code. The DebugLogCapture fixture
 * collects each record as three parts: header, message and line feed. The message text is never
 * treated as a format, long messages are cut, and concurrent writers still emit whole parts.
 */
#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "UtilityLibrary/tests/DebugLogCapture.h"
#include "UtilityLibrary/WinBase/DebugLog.h"

using namespace Kestrel::WinBase;

using DebugLogTest = Kestrel::Testing::DebugLogCapture;

TEST(DebugLogNames, CategoryAndLevelFromTheCode) {
  struct Case {
    TZelLogCode code;
    const wchar_t* category;
    const wchar_t* level;
  } cases[] = {
      {0x00000000, L"SYSCALL", L"DEBUG"}, {0x11000000, L"LIBRARY", L"INFO"},
      {0x22000000, L"APP", L"WARN"},      {0x13000000, L"LIBRARY", L"ERROR"},
      {0x14000000, L"LIBRARY", L"FATAL"}, {0x35000000, L"???", L"???"},
      {0xF0000000, L"???", L"DEBUG"},
  };
  for (const Case& c : cases) {
    EXPECT_STREQ(LogCategoryName(c.code), c.category) << std::hex << c.code;
    EXPECT_STREQ(LogLevelName(c.code), c.level) << std::hex << c.code;
  }
}

TEST_F(DebugLogTest, RecordIsHeaderMessageAndLineFeed) {
  LogWrite(kLogLibraryError, L"TZelNicManager_Initialize");
  EXPECT_EQ(Parts(), (std::vector<std::wstring>{L"[LIBRARY][ERROR][0] ", L"TZelNicManager_Initialize", L"\n"}));
}

TEST_F(DebugLogTest, MessageIsNeverAFormat) {
  // Format directives such as %s and %n must appear verbatim in the message part; if the message
  // were expanded as a format, these would read arguments that were never passed.
  LogWrite(kLogLibraryFatal, L"100%s %d %n");
  ASSERT_EQ(Parts().size(), 3u);
  EXPECT_EQ(Parts()[0], L"[LIBRARY][FATAL][0] ");
  EXPECT_EQ(Parts()[1], L"100%s %d %n");
}

TEST_F(DebugLogTest, LongMessageIsCutTo30719Characters) {
  // A 40000-character alphabet cycle, so a cut at any other position would change the compared
  // text. The first record shows the cut at 30719 characters. The second record, exactly 30719
  // characters long, shows that text at the limit passes whole and is still followed by its line
  // feed.
  std::wstring message(40000, L'a');
  for (size_t i = 0; i < message.size(); ++i) message[i] = static_cast<wchar_t>(L'a' + i % 26);
  LogWrite(kLogLibraryError, message);
  ASSERT_EQ(Parts().size(), 3u);
  EXPECT_EQ(Parts()[1], message.substr(0, 30719));
  Parts().clear();
  LogWrite(kLogLibraryError, message.substr(0, 30719));
  EXPECT_EQ(Parts()[1].size(), 30719u);
  EXPECT_EQ(Parts()[2], L"\n");
}

// Two threads each write 50 large records. Every captured part must equal a whole message, a
// header or a line feed, and the counts (50, 50, 100, 100) show that no part was lost or split.
TEST_F(DebugLogTest, ThreadsWriteCompleteRecords) {
  const std::wstring first(20000, L'x');
  const std::wstring second(25000, L'y');
  std::thread a([&] { for (int i = 0; i < 50; ++i) LogWrite(kLogLibraryError, first); });
  std::thread b([&] { for (int i = 0; i < 50; ++i) LogWrite(kLogLibraryFatal, second); });
  a.join();
  b.join();
  size_t firsts = 0, seconds = 0, headers = 0, feeds = 0;
  for (const std::wstring& part : Parts()) {
    if (part == first) ++firsts;
    else if (part == second) ++seconds;
    else if (part == L"[LIBRARY][ERROR][0] " || part == L"[LIBRARY][FATAL][0] ") ++headers;
    else if (part == L"\n") ++feeds;
    else ADD_FAILURE() << "torn part of " << part.size() << " characters";
  }
  EXPECT_EQ(firsts, 50u);
  EXPECT_EQ(seconds, 50u);
  EXPECT_EQ(headers, 100u);
  EXPECT_EQ(feeds, 100u);
}
