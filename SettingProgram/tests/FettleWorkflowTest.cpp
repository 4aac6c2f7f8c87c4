// The setting program's workflow in this process, its real dialogs driven
// from a second thread: the bar's positions as the dialog received them,
// the event-log entries through the writer's seam, the clock through the
// clock seam (chronyd on 127.0.0.1:123 answers, with -x), and the restart of
// the check program as a marker file that "execAssay" writes.
#include <winsock2.h>  // before windows.h

#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "CheckProgram/Common/PrivateMessages.h"
#include "NetworkClient/NetworkUtility.h"
#include "CheckProgram/Common/ResourceStringTable.h"
#include "NetworkClient/EventLog.h"
#include "NetworkClient/WindowUtility.h"
#include "ScriptEngine/SettingXml.h"
#include "SettingProgram/Utils.h"
#include "SettingProgram/Workflow.h"
#include "UtilityLibrary/Net/LocalClock.h"
#include "UtilityLibrary/tests/ScriptedAdapter/ScriptedAdapter.h"
#include "tests/support/CloseAfterLastReport.h"
#include "tests/support/RecordingClock.h"
#include "UtilityLibrary/tests/RecordingNetsh.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestWindows.h"

using namespace Kestrel::Harbor;
using namespace Kestrel::Testing;
using Kestrel::Harbor::Fettle::Utils;
namespace EventLog = Kestrel::Harbor::LibHarbor::EventLog;

namespace {

// Titles by which the helpers find the progress dialog, the close question and the exit-wait
// dialog in this process.
const wchar_t kDialogTitle[] = L"ネットワークの設定";
const wchar_t kCloseQuestion[] = L"終了の確認";
const wchar_t kWaitExitTitle[] = L"終了しています";
// The driver posts this private message right after a WM_CLOSE. Posted to the same window, it
// leaves the queue after that close, so once PostedHook sees it the close has been handled.
constexpr UINT kQueueMark = WM_APP + 50;

// Loaded once in SetUpTestSuite. commonTexts is also the table handed to RunWorkflow and the
// source of the expected event-log texts.
ResourceStringTable commonTexts;
ResourceStringTable ownTexts;

// One event-log report as the fake writer received it: its type and its first string.
struct Entry {
  WORD type;
  std::wstring text;
  bool operator==(const Entry& other) const { return type == other.type && text == other.text; }
};
// FakeReport writes these entries and Entries reads them, both under entriesLock. SetUp and each
// table case clear them.
std::mutex entriesLock;
std::vector<Entry> entries;

// Returns a fixed non-null handle; no event source is opened.
HANDLE WINAPI FakeRegister(LPCWSTR, LPCWSTR) { return reinterpret_cast<HANDLE>(0x42); }
// A report that carries no strings is stored with empty text.
BOOL WINAPI FakeReport(HANDLE, WORD type, WORD, DWORD, PSID, WORD count, DWORD, LPCWSTR* strings, LPVOID) {
  const std::lock_guard<std::mutex> guard(entriesLock);
  entries.push_back({type, count ? strings[0] : L""});
  return TRUE;
}
BOOL WINAPI FakeDeregister(HANDLE) { return TRUE; }
// SetUp installs these through SetApiForTesting and TearDown removes them, so no test writes to
// the real event log.
const EventLog::Api fakeLog{FakeRegister, FakeReport, FakeDeregister};

// Expected entry for a string id: the common text followed by CRLF. For example,
// Logged(EVENTLOG_ERROR_TYPE, 1213) is the IPv6 failure the tables expect.
Entry Logged(WORD type, int id) { return {type, commonTexts.GetString(id) + L"\r\n"}; }

// A title longer than 255 characters comes back cut. The zeroed buffer gives an empty title when
// the call fails.
std::wstring TitleOf(HWND window) {
  wchar_t text[256] = {};
  GetWindowTextW(window, text, 256);
  return text;
}

// Both helpers search only the windows of this process, which is where the workflow's dialogs
// live.
HWND FindVisible(const wchar_t* title) { return Kestrel::Testing::FindVisibleWindow(GetCurrentProcessId(), title); }
HWND Await(const wchar_t* title) { return AwaitVisible(GetCurrentProcessId(), title); }

// What the progress dialog was told, in order, sent or posted; and whether
// a close question was open when a queued mark came through.
std::mutex seenLock;
// The wParam of each UM_APP_PROGRESS that reached the progress dialog, in arrival order. From this
// a test sees exactly which bar positions were reported.
std::vector<WPARAM> positions;
std::atomic<bool> markSeen{false};
std::atomic<bool> questionAtMark{false};

// Both hooks call this. A progress message counts only when it goes to the window titled
// kDialogTitle. The mark records whether a close question was visible at that moment.
void Note(HWND window, UINT message, WPARAM wParam) {
  if (message == UM_APP_PROGRESS && TitleOf(window) == kDialogTitle) {
    const std::lock_guard<std::mutex> guard(seenLock);
    positions.push_back(wParam);
  } else if (message == kQueueMark) {
    questionAtMark = FindVisible(kCloseQuestion) != nullptr;
    markSeen = true;
  }
}

// WH_CALLWNDPROC hook: sees each message sent to this thread's windows before the window procedure
// runs.
LRESULT CALLBACK SentHook(int code, WPARAM wParam, LPARAM lParam) {
  if (code == HC_ACTION) {
    const auto* sent = reinterpret_cast<const CWPSTRUCT*>(lParam);
    Note(sent->hwnd, sent->message, sent->wParam);
  }
  return CallNextHookEx(nullptr, code, wParam, lParam);
}

// WH_GETMESSAGE hook: a posted message is noted only when it is removed from the queue, so a peek
// that leaves it there does not record it twice.
LRESULT CALLBACK PostedHook(int code, WPARAM wParam, LPARAM lParam) {
  if (code == HC_ACTION && wParam == PM_REMOVE) {
    const auto* posted = reinterpret_cast<const MSG*>(lParam);
    Note(posted->hwnd, posted->message, posted->wParam);
  }
  return CallNextHookEx(nullptr, code, wParam, lParam);
}

// Copies under the lock, because the driver thread polls this while the hooks append on the
// workflow's thread.
std::vector<WPARAM> Positions() {
  const std::lock_guard<std::mutex> guard(seenLock);
  return positions;
}

std::vector<Entry> Entries() {
  const std::lock_guard<std::mutex> guard(entriesLock);
  return entries;
}

class FettleWorkflow : public ::testing::Test {
 protected:
  // Runs once for the suite. Load returns 0 on success, and the window helpers take their
  // resources from FettleResource.dll's module.
  static void SetUpTestSuite() {
    ASSERT_EQ(0, commonTexts.Load(L"Quire.dll"));
    ASSERT_EQ(0, ownTexts.Load(L"FettleResource.dll"));
    LibHarbor::WindowUtility::SetResourceModule(ownTexts.Module());
  }
  // The records live at namespace scope and outlive each test, so they are reset here. The hooks
  // watch only the current thread, which is the thread Run executes the workflow and its dialogs
  // on.
  void SetUp() override {
    entries.clear();
    positions.clear();
    markSeen = false;
    questionAtMark = false;
    clockCalls.clear();
    clockAnswer = TRUE;
    EventLog::SetApiForTesting(&fakeLog);
    previousClock_ = Kestrel::Net::ReplaceSetLocalTime(&RecordingSetLocalTime);
    sentHook_ = SetWindowsHookExW(WH_CALLWNDPROC, SentHook, nullptr, GetCurrentThreadId());
    postedHook_ = SetWindowsHookExW(WH_GETMESSAGE, PostedHook, nullptr, GetCurrentThreadId());
    ASSERT_NE(nullptr, sentHook_);
    ASSERT_NE(nullptr, postedHook_);
  }
  // The driver is joined first, so it no longer touches windows or records once the hooks and
  // seams are gone.
  void TearDown() override {
    if (driver_.joinable()) driver_.join();
    UnhookWindowsHookEx(sentHook_);
    UnhookWindowsHookEx(postedHook_);
    settingXml_.reset();  // joins the script's workers before the seams go
    Kestrel::Net::ReplaceSetLocalTime(previousClock_);
    EventLog::SetApiForTesting(nullptr);
  }

  // A settings file with the value "ipv6_enabled" (none when null), the
  // body of "setNtp" (none when null) and an "execAssay" that writes the
  // marker.
  void Prepare(const char* ipv6Enabled, const char* setNtpBody) {
    // Example: Prepare("true", nullptr) gives only the Set element and execAssay. The &gt; becomes
    // > when the XML is read, so cmd runs echo x>marker and creates the marker.
    std::string top;
    if (ipv6Enabled) top += std::string("<Set name=\"ipv6_enabled\" value=\"") + ipv6Enabled + "\"/>";
    if (setNtpBody) top += std::string("<Program name=\"setNtp\">") + setNtpBody + "</Program>";
    top += "<Program name=\"execAssay\"><Execute wait=\"true\" showCmd=\"SW_HIDE\" param=\"/c echo x&gt;" +
           Narrow(Marker()) + "\">C:\\windows\\system32\\cmd.exe</Execute></Program>";
    folder_.Write(L"Fettle.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Settings><Program name=\"Fettle\">" +
                                     top + "</Program></Settings>");
    // Each call builds a fresh engine; replacing the previous one ends it, as in TearDown.
    settingXml_ = std::make_unique<LibSettingXml::SettingXml>();
    settingXml_->baseFolder = folder_.Text();
    settingXml_->xmlFileName = L"Fettle.xml";
    settingXml_->Load();
    settingXml_->topProgramName = L"Fettle";
  }
  // The workflow with the arguments, on this thread; the driver, when
  // given, on a second one.
  int Run(std::vector<std::wstring> arguments) {
    // The flags are parsed from the given list, not from this process's command line.
    Utils utils;
    utils.SetArguments(std::move(arguments));
    utils.ParseCommandLine();
    return Fettle::RunWorkflow(*settingXml_, utils, commonTexts);
  }
  // Allows one driver per test: assigning over a thread that is still joinable would call
  // std::terminate. TearDown joins whatever driver is left.
  template <typename Driver>
  void Drive(Driver driver) {
    driver_ = std::thread(driver);
  }

  // Only execAssay creates this file, so its presence means the check program's restart step ran.
  std::wstring Marker() const { return folder_ / L"restarted.txt"; }
  bool Restarted() const { return std::filesystem::exists(Marker()); }
  // Cuts each wide character to one byte, so only ASCII paths survive intact.
  static std::string Narrow(const std::wstring& text) { return std::string(text.begin(), text.end()); }

  TempFolder folder_;
  std::unique_ptr<LibSettingXml::SettingXml> settingXml_;
  std::thread driver_;
  Kestrel::Net::SetLocalTimeFunction previousClock_ = nullptr;
  HHOOK sentHook_ = nullptr;
  HHOOK postedHook_ = nullptr;
};

// Fetches the time from chronyd; diff 0 asks for the clock to be set.
const char kFetchTime[] =
    "<Ntp enabled=\"true\" diff=\"0\" timeout=\"5000\"><Thread><Server>127.0.0.1</Server></Thread></Ntp>";

}  // namespace

// The bar gets 10 only when the IPv6 step runs. ipv6_enabled counts as true in any letter case,
// but "yes" does not, and flags match only in lower case. For example, the "--no_ipv6" case yields
// {0, 50, 100}, one clock entry and one clock set.
TEST_F(FettleWorkflow, StepsFollowTheFlagsAndTheValue) {
  const Entry ipv6Failed = Logged(EVENTLOG_ERROR_TYPE, 1213);
  const Entry clockSet = Logged(EVENTLOG_INFORMATION_TYPE, 1214);
  struct Case {
    const char* label;
    std::vector<std::wstring> arguments;
    const char* ipv6Enabled;
    std::vector<WPARAM> positions;
    std::vector<Entry> entries;
    size_t clockSets;
  } cases[] = {
      // This prefix has no adapter the library can work with: the IPv6
      // step fails and the clock step still runs.
      {"ipv6 and clock", {L"--exec"}, "true", {0, 10, 50, 100}, {ipv6Failed, clockSet}, 1},
      {"value in capitals", {L"--parent", L"Assay", L"--exec"}, "TRUE", {0, 10, 50, 100}, {ipv6Failed, clockSet}, 1},
      {"--no_ipv6", {L"--exec", L"--no_ipv6"}, "true", {0, 50, 100}, {clockSet}, 1},
      {"--no_ntp", {L"--no_ntp", L"--exec"}, "true", {0, 10, 50, 100}, {ipv6Failed}, 0},
      {"both left out", {L"--exec", L"--no_ipv6", L"--no_ntp"}, "true", {0, 50, 100}, {}, 0},
      {"value off", {L"--exec", L"--no_ntp"}, "yes", {0, 50, 100}, {}, 0},
      {"no value", {L"--exec", L"--no_ntp"}, nullptr, {0, 50, 100}, {}, 0},
      {"--NO_IPV6 is no flag", {L"--exec", L"--NO_IPV6", L"--no_ntp"}, "true", {0, 10, 50, 100}, {ipv6Failed}, 0},
  };
  // The records, the clock calls and the marker are reset for each case, since a marker left by an
  // earlier case would make Restarted pass on its own.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    entries.clear();
    positions.clear();
    clockCalls.clear();
    std::filesystem::remove(Marker());
    Prepare(c.ipv6Enabled, kFetchTime);
    EXPECT_EQ(1, Run(c.arguments));
    EXPECT_EQ(c.positions, Positions());
    EXPECT_EQ(c.entries, Entries());
    EXPECT_EQ(c.clockSets, clockCalls.size());
    EXPECT_TRUE(Restarted());
  }
}

// With ipv6_enabled false only the clock step runs. Each failure then yields the single error
// entry 1215 and the positions 0, 50, 100, and the restart still follows.
TEST_F(FettleWorkflow, FailedClockStepIsLoggedAndTheCheckProgramStillRestarts) {
  struct Case {
    const char* label;
    const char* setNtpBody;
    BOOL clockAnswer;
  } cases[] = {
      {"clock refused", kFetchTime, FALSE},
      {"no server answers",
       "<Ntp enabled=\"true\" timeout=\"2000\"><Thread><Server>127.0.0.9</Server></Thread></Ntp>", TRUE},
      {"no setNtp", nullptr, TRUE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    entries.clear();
    std::filesystem::remove(Marker());
    // FALSE makes the recording clock refuse to set the time.
    clockAnswer = c.clockAnswer;
    Prepare("false", c.setNtpBody);
    EXPECT_EQ(1, Run({L"--exec"}));
    EXPECT_EQ(std::vector<Entry>{Logged(EVENTLOG_ERROR_TYPE, 1215)}, Entries());
    EXPECT_EQ((std::vector<WPARAM>{0, 50, 100}), Positions());
    EXPECT_TRUE(Restarted());
    // Positions are cleared after each case; SetUp cleared them before the first.
    positions.clear();
  }
}

// Neither body leads to a clock set, so neither a success nor a failure entry is written.
TEST_F(FettleWorkflow, ClockStepWithoutAFetchedTimeWritesNoEntry) {
  // A disabled element, and a clock that is close enough already.
  for (const char* body :
       {"<Ntp enabled=\"false\"><Thread><Server>127.0.0.1</Server></Thread></Ntp>",
        "<Ntp enabled=\"true\" diff=\"86400000\" timeout=\"5000\"><Thread><Server>127.0.0.1</Server></Thread></Ntp>"}) {
    SCOPED_TRACE(body);
    entries.clear();
    Prepare("false", body);
    EXPECT_EQ(1, Run({L"--exec"}));
    EXPECT_EQ(std::vector<Entry>{}, Entries());
    EXPECT_TRUE(clockCalls.empty());
  }
}

TEST_F(FettleWorkflow, CancelConfirmedDuringTheClockStepIsFinalAndSkipsTheRestart) {
  // The 10-second sleep keeps the worker inside the clock step while the driver cancels.
  Prepare("false", "<Sleep>10000</Sleep>");
  std::atomic<bool> waitShown{false};
  std::atomic<bool> dialogHidden{false};
  std::atomic<bool> cancelDisabled{false};
  Drive([&] {
    const HWND dialog = Await(kDialogTitle);
    if (!dialog) return;
    // 50 arrives as the clock step begins.
    WaitFor([] {
      const std::vector<WPARAM> seen = Positions();
      return !seen.empty() && seen.back() == 50;
    });
    // Posted rather than sent, so the driver is not held up while the dialog thread shows its
    // question.
    PostMessageW(dialog, WM_CLOSE, 0, 0);
    const HWND question = Await(kCloseQuestion);
    if (!question) return;
    PressButton(question, IDYES);
    // The dialog's state is read right after the exit-wait dialog appears.
    waitShown = Await(kWaitExitTitle) != nullptr;
    dialogHidden = !IsWindowVisible(dialog);
    cancelDisabled = !IsWindowEnabled(GetDlgItem(dialog, 3));
    // A later close request asks nothing: by the time the mark queued after
    // it comes through, no question has opened.
    PostMessageW(dialog, WM_CLOSE, 0, 0);
    // Follows the WM_CLOSE in the same queue, so by the time Note sees the mark the second close
    // has been handled.
    PostMessageW(dialog, kQueueMark, 0, 0);
    WaitFor([] { return markSeen.load(); });
  });
  EXPECT_EQ(1, Run({L"--exec"}));
  // The driver is joined before the atomics it set are read.
  driver_.join();
  EXPECT_TRUE(waitShown);
  EXPECT_TRUE(dialogHidden);
  EXPECT_TRUE(cancelDisabled);
  EXPECT_TRUE(markSeen);
  EXPECT_FALSE(questionAtMark);
  EXPECT_EQ((std::vector<WPARAM>{0, 50}), Positions());  // stopped at its next report
  EXPECT_FALSE(Restarted());
}

namespace {

// The script's message boxes fail as nothing the engine knows.
class ThrowingShell : public LibSettingXml::ScriptShell {
 public:
  // Throws std::runtime_error rather than an engine error.
  int ShowMessageBox(HWND, const tstring&, const tstring&, UINT) override { throw std::runtime_error("broken"); }
};

}  // namespace

TEST_F(FettleWorkflow, CancelConfirmedAfterTheWorkersLastReportSkipsTheRestart) {
  // With no setNtp, --no_ipv6 and --no_ntp, no step runs. The confirmed cancel comes from the
  // helper's queued close, after position 100, and it still skips the restart.
  Prepare("false", nullptr);
  const CloseAfterLastReport lateClose;
  ASSERT_TRUE(lateClose.Installed());
  std::atomic<bool> answered{false};
  Drive([&] {
    const HWND question = Await(kCloseQuestion);
    if (!question) return;
    PressButton(question, IDYES);
    answered = true;
  });
  EXPECT_EQ(1, Run({L"--exec", L"--no_ipv6", L"--no_ntp"}));
  driver_.join();
  EXPECT_TRUE(CloseAfterLastReport::Queued());
  EXPECT_TRUE(answered);
  EXPECT_EQ((std::vector<WPARAM>{0, 50, 100}), Positions());  // the worker ran to its end
  EXPECT_FALSE(Restarted());
}

TEST_F(FettleWorkflow, WorkerThatThrowsEndsTheDialogWithoutTheRestart) {
  // The MessageBox in setNtp throws from the clock step, after 50, and --no_ipv6 leaves out 10.
  // The run ends with no log entry and no restart.
  Prepare("false", "<MessageBox title=\"x\">x</MessageBox>");
  ThrowingShell shell;
  settingXml_->shell = &shell;
  EXPECT_EQ(1, Run({L"--exec", L"--no_ipv6"}));
  EXPECT_EQ((std::vector<WPARAM>{0, 50}), Positions());
  EXPECT_TRUE(Entries().empty());
  EXPECT_FALSE(Restarted());
}

TEST_F(FettleWorkflow, CancelAnsweredNoGoesOnToTheRestart) {
  // The 1.5-second sleep keeps the worker busy while the driver presses cancel (control 3) and
  // answers No. The worker then runs on to 100 and the restart.
  Prepare("false", "<Sleep>1500</Sleep>");
  Drive([&] {
    const HWND dialog = Await(kDialogTitle);
    if (!dialog) return;
    PressButton(dialog, 3);
    const HWND question = Await(L"中止の確認");
    if (question) PressButton(question, IDNO);
  });
  // TearDown joins the driver.
  EXPECT_EQ(1, Run({L"--exec"}));
  EXPECT_EQ((std::vector<WPARAM>{0, 50, 100}), Positions());
  EXPECT_TRUE(Restarted());
}

// Without --exec the error box is the only window shown: there are no positions, entries, clock
// calls or restart.
TEST_F(FettleWorkflow, WithoutExecOnlyTheErrorBoxShows) {
  Prepare("true", kFetchTime);
  std::atomic<bool> boxShown{false};
  Drive([&] {
    const HWND box = Await(L"起動エラー");
    boxShown = box != nullptr;
    if (box) PressButton(box, IDOK);
  });
  EXPECT_EQ(1, Run({L"--no_ipv6", L"--no_ntp"}));
  driver_.join();
  EXPECT_TRUE(boxShown);
  EXPECT_TRUE(Positions().empty());
  EXPECT_TRUE(Entries().empty());
  EXPECT_TRUE(clockCalls.empty());
  EXPECT_FALSE(Restarted());
}

namespace {

namespace Scripted = Kestrel::Testing::ScriptedAdapter;
namespace Network = Kestrel::Harbor::LibHarbor::NetworkUtility;
namespace RecordingNetsh = Kestrel::Testing::RecordingNetsh;

// Calls of the renewal pause in the current case.
size_t pauseCount = 0;
// The call number at which the adapter gains a global address. Counting starts at 1, so 0 never
// matches.
size_t addressAtPause = 0;  // 0: never

// Runs of the recording netsh, one line each (the renewal's line begins
// with "netsh", not with the program's path).
size_t NetshRuns() {
  // A missing log yields 0.
  std::ifstream file{std::filesystem::path(RecordingNetsh::LogPath())};
  size_t runs = 0;
  for (std::string line; std::getline(file, line);) ++runs;
  return runs;
}

// The duration is ignored, so no real wait happens. For example, with addressAtPause 2 the address
// appears on the second pause, which matches the case that expects 2 pauses and 1 renewal.
void CountPause(unsigned long) {
  if (++pauseCount == addressAtPause) Scripted::WriteScript({{"ipv6_address", "global"}});
}

// Run over the scripted adapter on Windows XP with the recording netsh.
class FettleWorkflowWithAdapter : public FettleWorkflow {
 protected:
  // The recording netsh is installed once for the suite and restored in TearDownTestSuite.
  static void SetUpTestSuite() {
    FettleWorkflow::SetUpTestSuite();
    RecordingNetsh::Install();
  }
  static void TearDownTestSuite() { RecordingNetsh::Restore(); }
  void SetUp() override {
    FettleWorkflow::SetUp();
    pauseCount = 0;
    // The previous pause function is kept so TearDown can put it back.
    previousPause_ = Network::ReplaceRenewalPause(CountPause);
  }
  // Undoes SetUp in reverse order: the pause seam first, then an empty script, then the base
  // teardown.
  void TearDown() override {
    Network::ReplaceRenewalPause(previousPause_);
    Scripted::WriteScript({});
    FettleWorkflow::TearDown();
  }

  Network::PauseFunction previousPause_ = nullptr;
};

}  // namespace

// --no_ntp leaves only the IPv6 step, so every case reports 0, 10, 50, 100 and one entry: 1212 on
// success, 1213 on failure. Renewals count the recording netsh's lines, and pauses count the calls
// to CountPause.
TEST_F(FettleWorkflowWithAdapter, Ipv6StepIsLoggedByItsOutcome) {
  const Entry set = Logged(EVENTLOG_INFORMATION_TYPE, 1212);
  const Entry failed = Logged(EVENTLOG_ERROR_TYPE, 1213);
  struct Case {
    const char* label;
    Scripted::Script script;
    size_t addressAt;
    Entry entry;
    size_t renewals;
    size_t pauses;
  } cases[] = {
      {"ready already", {{"ipv6_address", "global"}}, 0, set, 0, 0},
      {"installed, bound and renewed",
       {{"ipv6", "absent"}, {"ipv6_bound", "0"}, {"ipv6_address", "none"}}, 2, set, 1, 2},
      {"install refused", {{"ipv6", "absent"}, {"install_result", "0x80004005"}}, 0, failed, 0, 0},
      {"binding fixed", {{"ipv6_bound", "0"}, {"ipv6_bindable", "0"}}, 0, failed, 0, 0},
      {"renewed without an address", {{"ipv6_address", "none"}}, 0, failed, 1, Network::kRenewalChecks - 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    entries.clear();
    positions.clear();
    pauseCount = 0;
    addressAtPause = c.addressAt;
    RecordingNetsh::Start(nullptr);
    Scripted::WriteScript(c.script);
    std::filesystem::remove(Marker());
    Prepare("true", nullptr);
    EXPECT_EQ(1, Run({L"--exec", L"--no_ntp"}));
    EXPECT_EQ(std::vector<Entry>{c.entry}, Entries());
    EXPECT_EQ((std::vector<WPARAM>{0, 10, 50, 100}), Positions());
    EXPECT_EQ(c.renewals, NetshRuns());
    // Where the address never appears, the expected pause count is one fewer than
    // Network::kRenewalChecks.
    EXPECT_EQ(c.pauses, pauseCount);
    EXPECT_TRUE(Restarted());
  }
}
