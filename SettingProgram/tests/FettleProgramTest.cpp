// Fettle.exe started as the check program starts it, in a folder of its
// own, its dialogs found by title and answered from here. The check
// program's restart is seen through a stand-in Assay.exe (the recording
// netsh under that name), which writes down the command line it was given.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "NetworkClient/PathUtility.h"
#include "tests/support/ProgramStarter.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestWindows.h"

using namespace Kestrel::Testing;
using Kestrel::Harbor::LibHarbor::PathUtility::GetModuleFolder;

namespace {

const wchar_t kDialogTitle[] = L"ネットワークの設定";
const wchar_t kNoExecCaption[] = L"起動エラー";
class FettleProgram : public ::testing::Test {
 protected:
  // The program and its libraries, all but the left-out one, and the
  // stand-in of the check program.
  void Prepare(const std::string& settings, const wchar_t* leftOut = nullptr) {
    for (const wchar_t* file : {L"Fettle.exe", L"Ambry.dll", L"Quire.dll", L"FettleResource.dll"}) {
      if (leftOut && std::wstring(file) == leftOut) continue;
      ASSERT_TRUE(CopyFileW((GetModuleFolder() + L"\\" + file).c_str(), (folder / file).c_str(), FALSE)) << file;
    }
    ASSERT_TRUE(CopyFileW((GetModuleFolder() + L"\\RecordingNetsh.exe").c_str(), (folder / L"Assay.exe").c_str(), FALSE));
    if (!settings.empty()) folder.Write(L"Fettle.xml", settings);
    SetEnvironmentVariableW(L"KESTREL_NETSH_LOG", (folder / L"restarts.log").c_str());
  }
  static std::string Settings(const std::string& topProgramBody) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Settings><Program name=\"Fettle\">" + topProgramBody +
           "<Program name=\"execAssay\"><Execute wait=\"true\" param=\"--exec --parent Fettle\">Assay.exe</Execute>"
           "</Program></Program></Settings>";
  }
  PROCESS_INFORMATION Start(const std::wstring& arguments) {
    return programs.Start(folder.Text(), L"Fettle.exe", arguments);
  }
  static HWND Await(const PROCESS_INFORMATION& process, const wchar_t* title) {
    return AwaitVisible(process.dwProcessId, title);
  }
  // The command lines the stand-in check program was started with.
  std::vector<std::string> Restarts() const {
    std::vector<std::string> lines;
    std::ifstream file{std::filesystem::path(folder / L"restarts.log")};
    for (std::string line; std::getline(file, line);) lines.push_back(line);
    return lines;
  }
  TempFolder folder;
  ProgramStarter programs;  // after the folder: its programs end before the folder goes
};

}  // namespace

TEST_F(FettleProgram, RunsItsStepsAndStartsTheCheckProgramAgain) {
  Prepare(Settings("<Set name=\"ipv6_enabled\" value=\"true\"/>"));
  const PROCESS_INFORMATION fettle = Start(L"--exec --parent Assay --no_ntp");
  const HWND dialog = Await(fettle, kDialogTitle);
  ASSERT_NE(nullptr, dialog);
  const HWND bar = GetDlgItem(dialog, 1001);
  ASSERT_NE(nullptr, bar);
  EXPECT_EQ(100, SendMessageW(bar, PBM_GETRANGE, FALSE, 0));
  EXPECT_EQ(1u, ExitCodeOf(fettle));
  const std::vector<std::string> restarts = Restarts();
  ASSERT_EQ(1u, restarts.size());
  EXPECT_NE(std::string::npos, restarts[0].find("Assay.exe\" --exec --parent Fettle")) << restarts[0];
}

TEST_F(FettleProgram, SampleSettingsStartTheCheckProgramWithItsParent) {
  const std::string sample = ReadBytes(GetModuleFolder() + L"\\sample\\Fettle.xml");
  ASSERT_FALSE(sample.empty());
  Prepare(sample);
  // No time server here: the clock step fails, the restart still follows.
  const PROCESS_INFORMATION fettle = Start(L"--exec --parent Assay --no_ipv6");
  EXPECT_EQ(1u, ExitCodeOf(fettle));
  EXPECT_TRUE(WaitFor([&] { return !Restarts().empty(); }));
  const std::vector<std::string> restarts = Restarts();
  ASSERT_EQ(1u, restarts.size());
  EXPECT_NE(std::string::npos, restarts[0].find("--exec --parent Fettle")) << restarts[0];
}

TEST_F(FettleProgram, WithoutExecTheErrorBoxShowsAndNothingRuns) {
  Prepare(Settings("<Set name=\"ipv6_enabled\" value=\"true\"/>"));
  const PROCESS_INFORMATION fettle = Start(L"--parent Assay --no_ipv6 --no_ntp");
  const HWND box = Await(fettle, kNoExecCaption);
  ASSERT_NE(nullptr, box);
  EXPECT_EQ(nullptr, FindVisibleWindow(fettle.dwProcessId, kDialogTitle));
  PressButton(box, IDOK);
  EXPECT_EQ(1u, ExitCodeOf(fettle));
  EXPECT_TRUE(Restarts().empty());
}

TEST_F(FettleProgram, StartUpFailuresEndWithMinusOne) {
  struct Case {
    const char* label;
    std::string settings;
    const wchar_t* leftOut;
  } cases[] = {
      {"no common library", Settings(""), L"Quire.dll"},
      {"no own library", Settings(""), L"FettleResource.dll"},
      {"no settings file", "", nullptr},
      {"no top program", "<?xml version=\"1.0\"?>\n<Settings><Program name=\"Assay\"/></Settings>", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    for (const wchar_t* file : {L"Quire.dll", L"FettleResource.dll", L"Fettle.xml"})
      DeleteFileW((folder / file).c_str());
    Prepare(c.settings, c.leftOut);
    EXPECT_EQ(static_cast<DWORD>(-1), ExitCodeOf(Start(L"--exec --no_ipv6 --no_ntp")));
    EXPECT_TRUE(Restarts().empty());
  }
}

TEST_F(FettleProgram, SecondCopyIsRefusedWhileTheFirstHoldsItsBootCheck) {
  Prepare(Settings("<BootCheck><Mutex name=\"FettleProgramTest" + std::to_string(GetCurrentProcessId()) +
                   "\" checkExist=\"true\"/></BootCheck>"));
  const PROCESS_INFORMATION first = Start(L"--no_ipv6");  // holds at its error box
  const HWND box = Await(first, kNoExecCaption);
  ASSERT_NE(nullptr, box);
  EXPECT_EQ(static_cast<DWORD>(-1), ExitCodeOf(Start(L"--exec --no_ipv6 --no_ntp")));
  PressButton(box, IDOK);
  EXPECT_EQ(1u, ExitCodeOf(first));
}
