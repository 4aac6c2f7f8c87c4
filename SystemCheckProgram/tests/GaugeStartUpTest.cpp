// Start-up of the OS check program in this process, with the event log
// through the writer's seam, and the command-line rules.
#include <gtest/gtest.h>

#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "NetworkClient/EventLog.h"
#include "ScriptEngine/ScriptShell.h"
#include "NetworkClient/StringUtility.h"
#include "SystemCheckProgram/GaugeConstants.h"
#include "SystemCheckProgram/Globals.h"
#include "SystemCheckProgram/StartUp.h"
#include "tests/support/TempFolder.h"

using namespace Kestrel::Harbor;
using namespace Kestrel::Harbor::Gauge;
using namespace Kestrel::Harbor::LibHarbor;

namespace {

struct Entry {
  WORD type;
  std::string text;
};
// A global, because the fake API functions are plain function pointers with no context of their
// own.
std::vector<Entry> entries;

HANDLE WINAPI FakeRegister(LPCSTR, LPCSTR) { return reinterpret_cast<HANDLE>(0x42); }
BOOL WINAPI FakeReport(HANDLE, WORD type, WORD, DWORD, PSID, WORD count, DWORD, LPCSTR* strings, LPVOID) {
  // Records the entry type and its first string, or an empty text when no string was passed.
  entries.push_back({type, count ? strings[0] : ""});
  return TRUE;
}
BOOL WINAPI FakeDeregister(HANDLE) { return TRUE; }

// The engine is a global shared by every test, so each change to it, such as the base folder,
// shell or callbacks, is reset after use.
class StartUp : public ::testing::Test {
 protected:
  void SetUp() override {
    entries.clear();
    EventLog::SetApiForTesting(&api_);
    // Points the engine at the temporary folder, so the Gauge.xml written by Script is the file it
    // reads.
    Engine.baseFolder = folder.Path().string();
  }
  void TearDown() override {
    EventLog::SetApiForTesting(nullptr);
    Engine.baseFolder.clear();
  }
  void Script(const std::string& body) {
    folder.Write(L"Gauge.xml", "<?xml version=\"1.0\" encoding=\"Shift_JIS\"?>\n<Settings><Program name=\"Gauger\">" +
                                   body + "</Program></Settings>");
  }
  // The expected entry is the resource text followed by CR LF.
  static std::string Text(int id) { return ResourceStrings.GetString(id) + "\r\n"; }

  Kestrel::Testing::TempFolder folder;
  EventLog::Api api_{FakeRegister, FakeReport, FakeDeregister};
};

// The script's message boxes fail as nothing the engine knows.
class ThrowingShell : public LibSettingXml::ScriptShell {
 public:
  // Counts each call and throws an exception type the engine does not know, which Workflow only
  // catches as std::exception.
  int ShowMessageBox(HWND, const std::string&, const std::string&, UINT) override {
    ++asked;
    throw std::runtime_error("broken");
  }
  int asked = 0;
};

// Answers the script's message boxes and records their owners.
class AnsweringShell : public LibSettingXml::ScriptShell {
 public:
  int ShowMessageBox(HWND owner, const std::string&, const std::string&, UINT) override {
    owners.push_back(owner);
    return IDOK;
  }
  std::vector<HWND> owners;
};

}  // namespace

TEST_F(StartUp, UnexpectedErrorInTheScriptEndsTheRunNotTheProgram) {
  Script("<MessageBox title=\"x\">x</MessageBox>");
  ThrowingShell shell;
  Engine.shell = &shell;
  // Directly, behind the loader dialog and behind the progress dialog.
  for (const char* commandLine : {"--exec", "--exec --parent Dinghy", "--exec --parent Skiff"}) {
    shell.asked = 0;
    Engine.SetPreRunCallback(nullptr, nullptr);  // none left from an earlier dialog
    // In each case the run still returns 1 and the box is asked exactly once, so the failure ends
    // the script without a retry.
    EXPECT_EQ(1, Gauge::Run(commandLine)) << commandLine;
    EXPECT_EQ(1, shell.asked) << commandLine;
  }
  // Puts back the real shell and clears the callbacks, so later tests are not affected.
  Engine.shell = &LibSettingXml::ScriptShell::System();
  Engine.SetPreRunCallback(nullptr, nullptr);
}

TEST_F(StartUp, GoodStartWritesTheInformationEntryAndEndsWithOne) {
  // A script that does nothing lets the test check that a good start writes exactly one
  // information entry.
  Script("<Sleep>0</Sleep>");
  EXPECT_EQ(1, Gauge::Run("--exec"));
  ASSERT_EQ(1u, entries.size());
  EXPECT_EQ(EVENTLOG_INFORMATION_TYPE, entries[0].type);
  EXPECT_EQ(Text(kStartedText), entries[0].text);
  // The library's Japanese text arrives in the ANSI code page.
  EXPECT_EQ(L"Gaugeを起動しました。\r\n", StringUtility::ToWide(entries[0].text));
}

TEST_F(StartUp, FaultySettingsFileWritesErrorEntry1112) {
  // An unclosed document and a missing file both fail the settings read, so each gives -1 and the
  // single start-failed entry.
  for (const std::string& body : {std::string("<Settings>"), std::string()}) {
    entries.clear();
    if (body.empty())
      std::remove((folder.Path() / "Gauge.xml").string().c_str());
    else
      folder.Write(L"Gauge.xml", body);
    EXPECT_EQ(-1, Gauge::Run("--exec")) << body;
    ASSERT_EQ(1u, entries.size());
    EXPECT_EQ(EVENTLOG_ERROR_TYPE, entries[0].type);
    EXPECT_EQ(Text(kStartFailedText), entries[0].text);
  }
}

TEST_F(StartUp, SecondStartWhileTheFirstHoldsItsBootCheckIsRefused) {
  Script("<BootCheck><Mutex name=\"GaugeStartUpTest\" checkExist=\"true\"/></BootCheck><Sleep>0</Sleep>");
  // The test holds the mutex under a Global name, so the boot check in the script finds it already
  // present.
  const HANDLE first = CreateMutexA(nullptr, FALSE, "Global\\GaugeStartUpTest");
  ASSERT_NE(nullptr, first);
  EXPECT_EQ(-1, Gauge::Run("--exec"));
  ASSERT_EQ(1u, entries.size());
  EXPECT_EQ(EVENTLOG_ERROR_TYPE, entries[0].type);
  EXPECT_EQ(Text(kStartFailedText), entries[0].text);
  CloseHandle(first);

  // Once the first is gone the objects are free again.
  entries.clear();
  // After the handle is closed, the same Run succeeds and writes only the started entry.
  EXPECT_EQ(1, Gauge::Run("--exec"));
  ASSERT_EQ(1u, entries.size());
  EXPECT_EQ(Text(kStartedText), entries[0].text);
}

// Each case gives the expected exec flag, the dialog that would be chosen and the parent name
// after splitting and parsing.
TEST(GaugeCommandLine, ArgumentsSelectTheDialog) {
  enum Shown { Direct, Loader, Progress };
  struct Case {
    const char* commandLine;
    bool exec;
    Shown shown;
    const char* parent;
  } cases[] = {
      {"--parent Dinghy --exec", true, Loader, "Dinghy"},
      {"--exec --parent Dinghy", true, Loader, "Dinghy"},
      {"--parent --exec Skiff", true, Progress, "Skiff"},
      {"--exec --parent Skiff", true, Progress, "Skiff"},
      {"--exec --parent", true, Direct, ""},
      {"--exec --parent dinghy", true, Direct, "dinghy"},
      {"--exec --parent Skiffs", true, Direct, "Skiffs"},
      {"--exec --parent  Skiff", true, Direct, ""},  // two blanks: an empty parent name
      {"--exec --parent Skiff --parent Dinghy", true, Loader, "Dinghy"},
      {"--exec Skiff", true, Direct, ""},
      {"--parent Skiff", false, Progress, "Skiff"},
      {"--EXEC", false, Direct, ""},
      {"", false, Direct, ""},
  };
  for (const Case& c : cases) {
    // A fresh object for each case, so no parse state carries over from the case before.
    Utils utils;
    utils.SetArguments(Utils::SplitCommandLine(c.commandLine));
    utils.ParseCommandLine();
    EXPECT_EQ(c.exec, utils.IsExec()) << c.commandLine;
    EXPECT_EQ(c.shown == Loader, utils.IsStartedByDinghy()) << c.commandLine;
    EXPECT_EQ(c.shown == Progress, utils.IsStartedBySkiff()) << c.commandLine;
    EXPECT_EQ(c.parent, utils.ParentName()) << c.commandLine;
  }
}

TEST(GaugeCommandLine, SplitsAtEverySingleBlank) {
  EXPECT_EQ(std::vector<std::string>(), Utils::SplitCommandLine(""));
  // Two blanks give an empty argument between the two names, and a trailing blank gives an empty
  // last argument.
  EXPECT_EQ((std::vector<std::string>{"a", "", "b"}), Utils::SplitCommandLine("a  b"));
  EXPECT_EQ((std::vector<std::string>{"a", ""}), Utils::SplitCommandLine("a "));
}

TEST_F(StartUp, ProgressDialogsTakeBackWhatTheyGaveTheEngine) {
  Script("<MessageBox title=\"x\">x</MessageBox>");
  AnsweringShell shell;
  Engine.shell = &shell;
  for (const char* commandLine : {"--exec --parent Dinghy", "--exec --parent Skiff"}) {
    shell.owners.clear();
    EXPECT_EQ(1, Gauge::Run(commandLine)) << commandLine;
    // The box was the dialog's, and nothing of the dialog stays behind.
    ASSERT_EQ(1u, shell.owners.size()) << commandLine;
    EXPECT_NE(nullptr, shell.owners[0]) << commandLine;
    // After the dialog closes, the engine must hold no callback, user data or box owner left by
    // that dialog.
    EXPECT_EQ(nullptr, Engine.preRunCallback) << commandLine;
    EXPECT_EQ(nullptr, Engine.preRunCallbackUserData) << commandLine;
    EXPECT_EQ(nullptr, Engine.messageBoxOwner.load()) << commandLine;
  }
  // Puts back the real shell for later tests.
  Engine.shell = &LibSettingXml::ScriptShell::System();
}
