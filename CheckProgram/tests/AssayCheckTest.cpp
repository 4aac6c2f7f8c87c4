// The check dialog's worker against peers on loopback: downloads from the
// plain test server, the HTTPS test server with an untrusted root, and the real
// Authenticode check of files signed at build time.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <thread>

#include "AssayTestSupport.h"
#include "CheckProgram/AssayDlg.h"
#include "CheckProgram/Common/CommonFailedSsl.h"
#include "CheckProgram/Utils.h"
#include "CheckProgram/Workflow.h"
#include "NetworkClient/SecurityUtility.h"
#include "UtilityLibrary/tests/TestFixtures.h"
#include "tests/support/RedirectedTemp.h"

using namespace Kestrel::Harbor;
using namespace Kestrel::Harbor::Assay;
using namespace Kestrel::Testing;

namespace {

// An empty value means the loopback test servers were not started; SetUp and the HTTPS tests
// assert on it.
std::string Port(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

std::string FileUri(const std::string& path) { return "http://127.0.0.1:" + Port("KESTREL_TEST_PORT_HTTP") + path; }

// The real first check; the trust dialog of the second is answered here.
bool RealVerify(const std::wstring& path, bool allow) {
  // Every path is recorded before the real check, so tests can count how many checks ran and on
  // which file.
  FakeSystem::verified.push_back(path);
  return LibHarbor::SecurityUtility::VerifyAuthenticode(path, allow);
}
// Stands in for the interactive trust dialog: writes 0 to the status when one is given and returns
// 0, with no window shown.
TZelResult ZEL_API TrustDialogAccepts(const wchar_t*, BOOL, HWND, BOOL, BOOL, LONG* status) {
  if (status) *status = 0;
  return 0;
}

class AssayCheck : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { LoadAssayResources(); }
  // Every test needs the plain server; the placeholder programs exist so each script start names a
  // real file, and the shell is the recorder, so starts are only recorded.
  void SetUp() override {
    ASSERT_FALSE(Port("KESTREL_TEST_PORT_HTTP").empty()) << "run through run-download-test.sh --files";
    FakeSystem::Reset();
    LibHarbor::SecurityUtility::SetInteractiveVerifyForTesting(TrustDialogAccepts);
    xml.baseFolder = folder.Text();
    xml.shell = &shell;
    for (const wchar_t* name : {L"downloadFailed.exe", L"authFailed.exe", L"fettle.exe", L"helper.exe"})
      folder.Write(name, "x");
  }
  // Puts the interactive trust dialog back for other tests.
  void TearDown() override { LibHarbor::SecurityUtility::SetInteractiveVerifyForTesting(nullptr); }
  void Script(const std::string& uri) { Script(std::vector<std::string>{uri}); }
  // One Thread per URI; beforeSkiff goes into "execSkiff" before Skiff's start.
  void Script(const std::vector<std::string>& uris, const std::string& beforeSkiff = "") {
    const std::string skiff = Narrow(folder / L"Skiff.exe");
    std::string threads;
    for (const std::string& uri : uris) threads += "<Thread><Uri>" + uri + "</Uri></Thread>";
    folder.Write(L"Assay.xml",
                 "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Settings><Program name=\"Assay\">"
                 "<Set name=\"ipv6_enabled\" value=\"true\"/>"
                 "<Program name=\"checkNtp\"/>"
                 "<Program name=\"downloadSkiff\"><Download saveFileName=\"Skiff.exe\">" +
                     threads +
                     "</Download>"
                     "<Program name=\"downloadFailed\">" +
                     Start(L"downloadFailed.exe") +
                     "</Program>"
                     "<Program name=\"authenticodeFailed\">" +
                     Start(L"authFailed.exe") +
                     "</Program>"
                     "</Program>"
                     "<Program name=\"execSkiff\">" +
                     beforeSkiff + "<Execute>" + skiff +
                     "</Execute></Program>"
                     "<Program name=\"execFettle\">" +
                     Start(L"fettle.exe") + "</Program></Program></Settings>");
    // The file is loaded from the base folder set in SetUp; the top program is chosen after
    // loading.
    xml.xmlFileName = L"Assay.xml";
    xml.Load();
    xml.topProgramName = L"Assay";
  }
  std::string Start(const std::wstring& name) const { return "<Execute>" + Narrow(folder / name) + "</Execute>"; }
  // Each wide character is truncated to one byte, which keeps only ASCII paths intact.
  static std::string Narrow(const std::wstring& text) { return std::string(text.begin(), text.end()); }
  std::wstring In(const wchar_t* name) const { return folder / name; }
  std::vector<std::wstring> Started() { return shell.Started(); }

  // Runs the check dialog with the arguments to its end.
  std::vector<WPARAM> RunCheck(Utils& utils, const std::vector<std::wstring>& arguments) {
    utils.SetArguments(arguments);
    utils.ParseCommandLine();
    utils.SetSettingXml(&xml);
    CAssayDlg dialog(utils, xml);
    EXPECT_EQ(IDCANCEL, dialog.DoModal(nullptr));
    return dialog.ShownPositions();
  }

  TempFolder folder;
  LibSettingXml::SettingXml xml;
  StartRecorder shell;
};

// Positions never go back, and those of the download stay in its band.
void ExpectBandedProgress(const std::vector<WPARAM>& shown) {
  // At least four positions: 0 at the start, 40 when the download begins, 90 when it ends and 100
  // at the end.
  ASSERT_GE(shown.size(), 4u);
  EXPECT_EQ(0u, shown.front());
  EXPECT_EQ(40u, shown[1]);
  EXPECT_EQ(90u, shown[shown.size() - 2]);
  EXPECT_EQ(100u, shown.back());
  // Only the middle positions are bounded; example {0, 40, 55, 90, 100} checks 40, 55 and 90, each
  // no smaller than the one before and inside 40 to 90.
  for (size_t i = 1; i + 1 < shown.size(); ++i) {
    EXPECT_LE(shown[i - 1], shown[i]);
    EXPECT_GE(shown[i], 40u);
    EXPECT_LE(shown[i], 90u);
  }
}

}  // namespace

// In each case the IPv6 fake would report a needed setting, yet the test expects none recorded,
// one check of Skiff.exe and Skiff.exe started, also from a server that sends no Content-Length.
TEST_F(AssayCheck, WithoutChecksTheVerifiedDownloadStarts) {
  struct Case {
    const char* what;
    std::vector<std::wstring> arguments;
    int32_t adminLoggedOn;
    const char* path;
  } cases[] = {
      {"restarted by Fettle", {L"--exec", L"--parent", L"Fettle"}, 1, "/files/signed.exe"},
      {"no administrator", {L"--exec"}, 0, "/files/signed.exe"},
      {"no Content-Length", {L"--parent", L"Fettle", L"--exec"}, 1, "/nolength/signed.exe"},
  };
  for (const Case& c : cases) {
    Script(FileUri(c.path));
    // SetUp runs once per test, not per case, so the records and fakes are reset for every case.
    shell.started.clear();
    FakeSystem::Reset();
    FakeSystem::ipv6Available = false;  // would need setting, were it asked
    FakeSystem::adminLoggedOn = c.adminLoggedOn;
    // Administrator and IPv6 answers come from the fakes; the signature check is the real one.
    Utils utils({FakeSystem::AdminLoggedOn, FakeSystem::AdminProcess, FakeSystem::Ipv6Available, RealVerify});
    const std::vector<WPARAM> shown = RunCheck(utils, c.arguments);
    ExpectBandedProgress(shown);
    EXPECT_TRUE(utils.IsWorkerFinished()) << c.what;
    EXPECT_FALSE(utils.IsIpv6SettingNeeded()) << c.what;
    EXPECT_EQ(std::vector<std::wstring>{In(L"Skiff.exe")}, FakeSystem::verified) << c.what;
    EXPECT_EQ(std::vector<std::wstring>{In(L"Skiff.exe")}, Started()) << c.what;
    EXPECT_EQ(ReadBytes(FixturePath(L"authenticode", L"signed.exe")), ReadBytes(In(L"Skiff.exe"))) << c.what;
    // The file is free again once Skiff was started.
    EXPECT_TRUE(DeleteFileW(In(L"Skiff.exe").c_str())) << c.what;
  }
}

// The tampered file is checked once, fails, and only the failure program starts.
TEST_F(AssayCheck, TamperedDownloadRunsAuthenticodeFailedAndNeverStartsSkiff) {
  Script(FileUri("/files/tampered.exe"));
  Utils utils({FakeSystem::AdminLoggedOn, FakeSystem::AdminProcess, FakeSystem::Ipv6Available, RealVerify});
  const std::vector<WPARAM> shown = RunCheck(utils, {L"--exec", L"--parent", L"Fettle"});
  EXPECT_EQ(std::vector<std::wstring>{In(L"authFailed.exe")}, Started());
  EXPECT_EQ(std::vector<std::wstring>{In(L"Skiff.exe")}, FakeSystem::verified);
  EXPECT_TRUE(utils.IsWorkerFinished());
  ExpectBandedProgress(shown);
}

// Each answer gets a fresh script, no Skiff.exe left from the previous round and empty records.
TEST_F(AssayCheck, UntrustedServerAsksAndFollowsTheAnswer) {
  ASSERT_FALSE(Port("KESTREL_TEST_PORT_GOOD").empty()) << "run through run-download-test.sh";
  for (const int answer : {CCommonFailedSsl::kGoOnId, CCommonFailedSsl::kStopId}) {
    Script("https://www.kestrel.test:" + Port("KESTREL_TEST_PORT_GOOD") + "/hello");
    DeleteFileW(In(L"Skiff.exe").c_str());
    shell.started.clear();
    FakeSystem::verified.clear();
    Utils utils({FakeSystem::AdminLoggedOn, FakeSystem::AdminProcess, FakeSystem::Ipv6Available, RealVerify});
    HINSTANCE moduleMeanwhile = nullptr;
    HWND owner = nullptr;
    HWND check = nullptr;
    // The driver waits for the check dialog and the certificate question, notes the question's
    // owner and the resource module while it is open, then presses the answer; the ASSERT only
    // leaves the lambda.
    std::thread driver([&] {
      check = Await(kCheckTitle);
      const HWND question = Await(kSslTitle);
      ASSERT_NE(nullptr, question) << answer;
      owner = GetWindow(question, GW_OWNER);
      moduleMeanwhile = LibHarbor::WindowUtility::GetResourceModule();
      Press(question, answer);
    });
    // RunCheck blocks this thread until the dialog ends, so the driver is joined afterwards.
    RunCheck(utils, {L"--exec", L"--parent", L"Fettle"});
    driver.join();
    EXPECT_EQ(check, owner) << answer;  // the check dialog owns the question
    EXPECT_EQ(OwnResourceStrings.Module(), moduleMeanwhile) << answer;  // no process-wide switch
    EXPECT_TRUE(utils.IsWorkerFinished()) << answer;
    // Going on fetches "hello" without peer verification; the check fails and the Authenticode
    // failure program starts.
    if (answer == CCommonFailedSsl::kGoOnId) {
      // Fetched without peer verification; "hello" is no signed program.
      EXPECT_EQ("hello", ReadBytes(In(L"Skiff.exe")));
      EXPECT_EQ(std::vector<std::wstring>{In(L"Skiff.exe")}, FakeSystem::verified);
      EXPECT_EQ(std::vector<std::wstring>{In(L"authFailed.exe")}, Started());
    } else {
      // Stopping leaves no file, no check and only the download failure program started.
      EXPECT_FALSE(std::filesystem::exists(In(L"Skiff.exe")));
      EXPECT_TRUE(FakeSystem::verified.empty());
      EXPECT_EQ(std::vector<std::wstring>{In(L"downloadFailed.exe")}, Started());
    }
  }
}

// IDNO lets the download go on, IDYES confirms the cancel; the wait dialog is created here because
// a confirmed cancel shows it, and destroyed at the end of each round.
TEST_F(AssayCheck, CancelDuringTheDownload) {
  for (const int answer : {IDNO, IDYES}) {
    Script(FileUri("/trickle/signed.exe"));
    shell.started.clear();
    Utils utils({FakeSystem::AdminLoggedOn, FakeSystem::AdminProcess, FakeSystem::Ipv6Available, RealVerify});
    utils.WaitDialog().Create(CommonResourceStrings.Module(), nullptr);
    std::thread driver([&] {
      const HWND window = Await(kCheckTitle);
      const HWND bar = GetDlgItem(window, 1001);
      // Waiting until the bar passes 40 puts the cancel inside the download band; 1001 is the
      // bar's control id in the check dialog.
      EXPECT_TRUE(WaitFor([&] { return SendMessageW(bar, PBM_GETPOS, 0, 0) > 40; })) << answer;
      Press(window, CAssayDlg::kCancelButtonId);
      EXPECT_TRUE(AwaitAndPress(kCancelQuestion, answer)) << answer;
      // After confirming, the wait-exit window appears and the check dialog is hidden.
      if (answer == IDYES) {
        EXPECT_NE(nullptr, Await(kWaitExitTitle)) << answer;
        EXPECT_FALSE(IsWindowVisible(window)) << answer;
      }
    });
    const std::vector<WPARAM> shown = RunCheck(utils, {L"--exec", L"--parent", L"Fettle"});
    driver.join();
    if (answer == IDNO) {
      ExpectBandedProgress(shown);
      EXPECT_TRUE(utils.IsWorkerFinished());
      EXPECT_EQ(std::vector<std::wstring>{In(L"Skiff.exe")}, Started());
    } else {
      EXPECT_FALSE(utils.IsWorkerFinished());
      EXPECT_TRUE(Started().empty());  // no failure program, no Skiff
      EXPECT_TRUE(FakeSystem::verified.empty());
      // A stopped worker never reports 100.
      EXPECT_NE(100u, shown.back());
    }
    FakeSystem::verified.clear();
    utils.WaitDialog().DestroyWindow();
  }
}

// Starts in execSkiff other than Skiff.exe pass to the recorder in script order, the browser page
// included, and the browser's return parameter is "0".
TEST_F(AssayCheck, OtherStartsOfExecSkiffRunAsWritten) {
  Script({FileUri("/files/signed.exe")},
         Start(L"helper.exe") + "<ShowBrowser setReturnParam=\"browser\">http://127.0.0.1/help</ShowBrowser>");
  Utils utils({FakeSystem::AdminLoggedOn, FakeSystem::AdminProcess, FakeSystem::Ipv6Available, RealVerify});
  RunCheck(utils, {L"--exec", L"--parent", L"Fettle"});
  EXPECT_TRUE(utils.IsWorkerFinished());
  EXPECT_EQ((std::vector<std::wstring>{In(L"helper.exe"), L"http://127.0.0.1/help", In(L"Skiff.exe")}), Started());
  EXPECT_EQ(L"0", xml.result.GetReturnParameter(L"browser"));
}

// Verifies as the real check does once the test has confirmed a cancel.
struct CancelDuringVerify {
  // Manual-reset events shared with the driver thread; the test sets both before the workflow
  // runs.
  static inline HANDLE verifying = nullptr;
  static inline HANDLE cancelled = nullptr;
  // Signals that the check has begun, waits up to kPatience for the confirmed cancel, then checks
  // as usual, so the cancel lands while the check is still running.
  static bool Verify(const std::wstring& path, bool allow) {
    SetEvent(verifying);
    WaitForSingleObject(cancelled, kPatience);
    return RealVerify(path, allow);
  }
};

// The first URI finishes quickly while the second still trickles; temporary files go to
// workerFiles so leftovers can be counted.
TEST_F(AssayCheck, CancelBetweenTheDownloadAndSkiffsStart) {
  // The second worker still trickles when the first has won.
  TempFolder workerFiles;
  RedirectedTemp temp(workerFiles.Text());
  Script({FileUri("/files/signed.exe"), FileUri("/trickle/signed.exe")});
  const KernelHandle verifying(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  const KernelHandle cancelled(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  CancelDuringVerify::verifying = verifying.get();
  CancelDuringVerify::cancelled = cancelled.get();
  Utils utils({FakeSystem::AdminLoggedOn, FakeSystem::AdminProcess, FakeSystem::Ipv6Available,
               CancelDuringVerify::Verify});
  utils.SetArguments({L"--exec", L"--parent", L"Fettle"});
  utils.ParseCommandLine();
  // The driver waits for the check to begin, presses cancel, confirms it, then releases the check.
  std::thread driver([&] {
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(verifying.get(), kPatience));
    Press(Await(kCheckTitle), CAssayDlg::kCancelButtonId);
    EXPECT_TRUE(AwaitAndPress(kCancelQuestion, IDYES));
    SetEvent(cancelled.get());
  });
  // The whole workflow runs: the licence is skipped for a Fettle restart and RunWorkflow returns
  // 1.
  EXPECT_EQ(1, RunWorkflow(xml, utils));
  driver.join();
  EXPECT_FALSE(utils.IsWorkerFinished());
  EXPECT_TRUE(Started().empty());  // no Skiff, no failure program, no hand-over
  // The check ran exactly once, yet nothing was started after it.
  EXPECT_EQ(std::vector<std::wstring>{In(L"Skiff.exe")}, FakeSystem::verified);
  // Both workers were released before the dialog went: their files are gone.
  EXPECT_EQ(0u, temp.WorkerFiles());
}

// The losing worker's certificate question has to close when the other worker wins; the driver
// presses Stop only if it stays open past kPatience, so the test cannot hang.
TEST_F(AssayCheck, CertificateQuestionOfALosingWorkerClosesByItself) {
  ASSERT_FALSE(Port("KESTREL_TEST_PORT_GOOD").empty()) << "run through run-download-test.sh";
  // The untrusted server asks at once; the trickling one wins seconds later.
  Script({"https://www.kestrel.test:" + Port("KESTREL_TEST_PORT_GOOD") + "/hello", FileUri("/trickle/signed.exe")});
  Utils utils({FakeSystem::AdminLoggedOn, FakeSystem::AdminProcess, FakeSystem::Ipv6Available, RealVerify});
  bool asked = false;
  bool closedByItself = false;
  std::thread driver([&] {
    const HWND question = Await(kSslTitle);
    asked = question != nullptr;
    if (!asked) return;
    // Polls until the question window is gone, for at most kPatience.
    closedByItself = WaitFor([&] { return !IsWindow(question); }, kPatience);
    if (!closedByItself) Press(question, CCommonFailedSsl::kStopId);
  });
  RunCheck(utils, {L"--exec", L"--parent", L"Fettle"});
  driver.join();
  EXPECT_TRUE(asked);
  EXPECT_TRUE(closedByItself);
  EXPECT_TRUE(utils.IsWorkerFinished());
  // The winner's file is the signed fixture, and it is the only start.
  EXPECT_EQ(ReadBytes(FixturePath(L"authenticode", L"signed.exe")), ReadBytes(In(L"Skiff.exe")));
  EXPECT_EQ(std::vector<std::wstring>{In(L"Skiff.exe")}, Started());
}
