// Assay started as a program from a folder of its own: the start-up
// failures through real missing files and a second instance, and the
// first screens.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "AssayTestSupport.h"
#include "NetworkClient/PathUtility.h"
#include "UtilityLibrary/Interface/ZelPlatform.h"
#include "UtilityLibrary/tests/TestFixtures.h"
#include "tests/support/ProgramStarter.h"

using namespace Kestrel::Testing;
using Kestrel::Harbor::LibHarbor::PathUtility::GetModuleFolder;

namespace {

// Runs Assay.exe as its own process from a fresh temporary folder that holds copies of the
// program, its libraries, a licence file and, optionally, an Assay.xml, then watches the program's
// windows by process id and reads its exit code. Prepare builds the folder, Start launches the
// copy there, and AwaitIn with Press drives the dialogs from this test process. The marker program
// named downloadSkiff writes marker.txt through cmd.exe, so that file exists only if the download
// step ran. Loops point dir at a subfolder per case before calling Prepare, because every helper
// builds its paths from dir.
class AssayProgram : public ::testing::Test {
 protected:
  // A copy of the program with the libraries asked for and the script.
  void Prepare(const std::string& topProgramBody, std::vector<std::wstring> files = {L"Assay.exe", L"Ambry.dll",
                                                                                     L"Quire.dll",
                                                                                     L"AssayResource.dll"}) {
    // Every listed file must copy or the test stops here; the default list is the full set, and
    // cases drop one file to make start-up fail.
    for (const std::wstring& file : files)
      ASSERT_TRUE(CopyFileW((GetModuleFolder() + L"\\" + file).c_str(), In(file).c_str(), FALSE)) << file.c_str();
    CopyFileW(FixturePath(L"assay", L"licence.rtf").c_str(), In(L"licence.rtf").c_str(), FALSE);
    // An empty body writes no Assay.xml at all, which is the "no settings file" case; otherwise
    // the body sits inside the top Program named Assay.
    if (!topProgramBody.empty())
      WriteFile(L"Assay.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Settings><Program name=\"Assay\">" +
                                     topProgramBody + "</Program></Settings>");
  }
  PROCESS_INFORMATION Start(const std::wstring& arguments) { return programs.Start(dir, L"Assay.exe", arguments); }
  // Searches by the started program's process id, since FindVisible in the support header only
  // sees windows of this test process.
  static HWND AwaitIn(const PROCESS_INFORMATION& process, const wchar_t* title) {
    return AwaitVisible(process.dwProcessId, title);
  }
  // Builds a downloadSkiff program that runs cmd.exe hidden and waits for it; &gt; is the escaped
  // redirection, so the command is echo x>marker.txt. Each wide character of the path is cut to
  // one byte, so this expects an ASCII folder path.
  std::string Marker() const {
    const std::wstring path = In(L"marker.txt");
    return "<Program name=\"downloadSkiff\"><Execute wait=\"true\" showCmd=\"SW_HIDE\" param=\"/c echo x&gt;" +
           std::string(path.begin(), path.end()) + "\">C:\\windows\\system32\\cmd.exe</Execute></Program>";
  }
  bool MarkerWritten() const { return GetFileAttributesW(In(L"marker.txt").c_str()) != INVALID_FILE_ATTRIBUTES; }

  std::wstring In(const std::wstring& name) const { return dir + L"\\" + name; }
  void WriteFile(const std::wstring& name, const std::string& bytes) const {
    std::ofstream(std::filesystem::path(In(name)), std::ios::binary) << bytes;
  }

  TempFolder folder;
  // Initialised from folder, which is declared first and so already exists; tests reassign dir to
  // a subfolder per case.
  std::wstring dir = folder.Text();
  ProgramStarter programs;  // after the folder: its programs end before the folder goes
};

const char kLicence[] = "<Set name=\"license_uri\" value=\"licence.rtf\"/>";
// An exit code of -1 read back as a DWORD, i.e. 4294967295, which each start-up failure is
// expected to end with.
constexpr DWORD kFailed = static_cast<DWORD>(-1);

}  // namespace

TEST_F(AssayProgram, StartUpFailuresEndWithMinusOneBeforeAnyScreen) {
  struct Case {
    const char* what;
    std::string script;
    std::vector<std::wstring> files;
  } cases[] = {
      {"no Quire.dll", kLicence, {L"Assay.exe", L"Ambry.dll", L"AssayResource.dll"}},
      {"no AssayResource.dll", kLicence, {L"Assay.exe", L"Ambry.dll", L"Quire.dll"}},
      {"no settings file", "", {L"Assay.exe", L"Ambry.dll", L"Quire.dll", L"AssayResource.dll"}},
  };
  for (const Case& c : cases) {
    // Each case gets its own subfolder named after it, so a library removed in one case does not
    // carry over to the next.
    dir = folder / std::wstring(c.what, c.what + strlen(c.what));
    CreateDirectoryW(dir.c_str(), nullptr);
    // An empty script stays empty, so no settings file is written; any other script gets the
    // marker program appended.
    Prepare(c.script.empty() ? std::string() : c.script + Marker(), c.files);
    // --parent Fettle is the restart form that skips the licence and the checks, so a start-up
    // that got through would reach downloadSkiff at once and write the marker; its absence shows
    // the run stopped earlier.
    const PROCESS_INFORMATION assay = Start(L"--exec --parent Fettle");
    EXPECT_EQ(kFailed, ExitCodeOf(assay)) << c.what;
    EXPECT_FALSE(MarkerWritten()) << c.what;
  }
}

TEST_F(AssayProgram, SecondInstanceIsRefusedWhileTheFirstHoldsItsBootCheck) {
  // The mutex name carries this test's process id, so parallel test runs use different names;
  // checkExist makes a run that finds the mutex already present refuse to go on.
  Prepare(std::string(kLicence) + "<BootCheck><Mutex name=\"AssayProgramTest" + std::to_string(GetCurrentProcessId()) +
          "\" checkExist=\"true\"/></BootCheck>");
  const PROCESS_INFORMATION first = Start(L"--exec");
  const HWND licence = AwaitIn(first, kLicenceTitle);
  ASSERT_NE(nullptr, licence);
  // Started while the first still shows its licence and so still holds the mutex.
  const PROCESS_INFORMATION second = Start(L"--exec");
  EXPECT_EQ(kFailed, ExitCodeOf(second));
  EXPECT_TRUE(IsWindowVisible(licence));  // the first goes on
  // This button leads to the cancel question, and answering Yes ends the first run with 1.
  Press(licence, 7);
  const HWND question = AwaitIn(first, kCancelQuestion);
  ASSERT_NE(nullptr, question);
  Press(question, IDYES);
  EXPECT_EQ(1u, ExitCodeOf(first));
}

TEST_F(AssayProgram, WithoutExecTheErrorBoxShowsAndNothingElse) {
  Prepare(std::string(kLicence) + Marker());
  // No --exec on the command line, so only the error box may appear.
  const PROCESS_INFORMATION assay = Start(L"--parent Fettle");
  const HWND box = AwaitIn(assay, kNoExecCaption);
  ASSERT_NE(nullptr, box);
  Press(box, IDOK);
  EXPECT_EQ(1u, ExitCodeOf(assay));
  EXPECT_FALSE(MarkerWritten());
}

TEST_F(AssayProgram, RefusedLicenceEndsTheRunWithOne) {
  Prepare(std::string(kLicence) + Marker());
  const PROCESS_INFORMATION assay = Start(L"--exec");
  const HWND licence = AwaitIn(assay, kLicenceTitle);
  ASSERT_NE(nullptr, licence);
  // Closing through the close box asks the close question rather than the cancel question.
  PostMessageW(licence, WM_CLOSE, 0, 0);
  const HWND question = AwaitIn(assay, kCloseQuestion);
  ASSERT_NE(nullptr, question);
  Press(question, IDYES);
  EXPECT_EQ(1u, ExitCodeOf(assay));
  EXPECT_FALSE(MarkerWritten());
}

// Over the scripted adapter: with no IPv6 address the check hands over to
// the setting program; with one it goes on to the download.
TEST_F(AssayProgram, Ipv6CheckThroughTheAdapterExportsDecidesTheHandOver) {
  wchar_t script[MAX_PATH] = {};
  // The variable names the script file, which each case rewrites with the address to report;
  // without it the test stops with a hint to use with-scripted-adapter.sh.
  ASSERT_GT(GetEnvironmentVariableW(L"KESTREL_NETCFG_SCRIPT", script, MAX_PATH), 0u) << "run through with-scripted-adapter.sh";
  // The checks run only for a logged-on administrator; Wine's user is one.
  ASSERT_EQ(1, ZelUserInfo_IsAdminLoggedOn());
  // Decides below whether the hand-over first asks for confirmation: only a run that is not
  // elevated sees that dialog.
  const bool elevated = ZelUserInfo_IsAdminProcess() != 0;
  struct Case {
    const char* address;
    bool handedOver;
  } cases[] = {{"none", true}, {"global", false}};
  for (const Case& c : cases) {
    dir = folder / std::wstring(c.address, c.address + strlen(c.address));
    CreateDirectoryW(dir.c_str(), nullptr);
    // The "none" case writes ipv6_address=none and the "global" case writes ipv6_address=global.
    std::ofstream(std::filesystem::path(script), std::ios::binary) << "ipv6_address=" << c.address << "\n";
    const std::wstring fettle = In(L"fettle.txt");
    // execFettle writes fettle.txt the same way the marker is written, so each of the two possible
    // paths leaves its own file.
    Prepare(std::string(kLicence) + "<Set name=\"ipv6_enabled\" value=\"true\"/><Program name=\"checkNtp\"/>" +
            Marker() +
            "<Program name=\"execFettle\"><Execute wait=\"true\" showCmd=\"SW_HIDE\" param=\"/c echo x&gt;" +
            std::string(fettle.begin(), fettle.end()) + "\">C:\\windows\\system32\\cmd.exe</Execute></Program>");
    const PROCESS_INFORMATION assay = Start(L"--exec");
    const HWND licence = AwaitIn(assay, kLicenceTitle);
    ASSERT_NE(nullptr, licence) << c.address;
    Press(licence, 6);
    if (c.handedOver && !elevated) {
      const HWND confirm = AwaitIn(assay, kConfirmTitle);
      ASSERT_NE(nullptr, confirm) << c.address;
      Press(confirm, IDOK);
    }
    EXPECT_EQ(1u, ExitCodeOf(assay)) << c.address;
    // Exactly one of the two files appears: fettle.txt on hand-over, marker.txt on download.
    EXPECT_EQ(c.handedOver, GetFileAttributesW(fettle.c_str()) != INVALID_FILE_ATTRIBUTES) << c.address;
    EXPECT_EQ(!c.handedOver, MarkerWritten()) << c.address;  // the download step ran
  }
}
