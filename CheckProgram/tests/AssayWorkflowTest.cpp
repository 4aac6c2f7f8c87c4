// The check program's application object, licence dialog, check dialog
// and workflow in this process, without peers: real dialogs from the
// resource libraries, driven from a test thread.
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <thread>

#include "AssayTestSupport.h"
#include "CheckProgram/AssayDlg.h"
#include "CheckProgram/EulaDlg.h"
#include "CheckProgram/Utils.h"
#include "CheckProgram/VerifiedFileShell.h"
#include "CheckProgram/Workflow.h"
#include "UtilityLibrary/tests/TestFixtures.h"
#include "tests/support/CloseAfterLastReport.h"

using namespace Kestrel::Harbor;
using namespace Kestrel::Harbor::Assay;
using namespace Kestrel::Testing;

namespace {

// Exercises the check program inside this test process. Utils gets its system answers from
// FakeSystem, a SettingXml loaded from a temporary Assay.xml runs its Execute steps through a
// StartRecorder, and the real dialogs from the resource libraries run modally on the test thread.
// Where a dialog needs answers, a driver std::thread finds windows by title and presses their
// buttons. Results are read from return values, shown progress positions and the recorded program
// starts. ScriptedDialog swaps the check worker for a lambda, so a test chooses each progress
// report and its timing. Script must run before each Utils that reads xml.
class AssayRun : public ::testing::Test {
 protected:
  // Loading is skipped when the libraries are already loaded, so running it once per suite serves
  // every test.
  static void SetUpTestSuite() { LoadAssayResources(); }
  void SetUp() override {
    // FakeSystem holds static answers that outlive a test; without this reset, one test's
    // ipv6Available or adminProcess would carry into the next.
    FakeSystem::Reset();
    xml.baseFolder = folder.Text();
    // Every Execute of the script goes to the recorder, so no program really starts and Started()
    // lists what would have.
    xml.shell = &shell;
    // One-byte files, so each path in the script names an existing file; none of them is ever run.
    for (const wchar_t* name : {L"fettle.exe", L"download.exe", L"downloadFailed.exe", L"authFailed.exe"})
      folder.Write(name, "x");
    CopyFileW(FixturePath(L"assay", L"licence.rtf").c_str(), (folder / L"licence.rtf").c_str(), FALSE);
  }
  // The top Program "Assay" with the given elements and the named programs
  // that mark what ran.
  void Script(const std::string& body) {
    // download.exe starts first and its nested downloadFailed and authenticodeFailed programs may
    // follow, while execFettle sits beside it; the recorded start order therefore shows which
    // branch the workflow took. Each call rewrites and reloads the file, so a loop may change the
    // script per case.
    folder.Write(L"Assay.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Settings><Program name=\"Assay\">" + body +
                                   "<Program name=\"checkNtp\"/>"
                                   "<Program name=\"downloadSkiff\">" + Start(L"download.exe") +
                                   "<Program name=\"downloadFailed\">" + Start(L"downloadFailed.exe") + "</Program>"
                                   "<Program name=\"authenticodeFailed\">" + Start(L"authFailed.exe") + "</Program>"
                                   "</Program>"
                                   "<Program name=\"execFettle\">" + Start(L"fettle.exe") + "</Program>"
                                   "</Program></Settings>");
    xml.xmlFileName = L"Assay.xml";
    xml.Load();
    xml.topProgramName = L"Assay";
  }
  // Each wide character is cut to one byte, so the temporary folder path must be ASCII.
  std::string Start(const std::wstring& name) const { return "<Execute>" + Narrow(folder / name) + "</Execute>"; }
  static std::string Narrow(const std::wstring& text) { return std::string(text.begin(), text.end()); }
  std::vector<std::wstring> Started() { return shell.Started(); }
  std::wstring In(const wchar_t* name) const { return folder / name; }

  TempFolder folder;
  LibSettingXml::SettingXml xml;
  StartRecorder shell;
};

const char kLicence[] = "<Set name=\"license_uri\" value=\"licence.rtf\"/>";
const char kIpv6On[] = "<Set name=\"ipv6_enabled\" value=\"true\"/>";

// Stands in for the worker: reports what the test gives it.
class ScriptedDialog : public CAssayDlg {
 public:
  using CAssayDlg::CAssayDlg;
  // Must be set before DoModal; an empty std::function throws std::bad_function_call when Work
  // calls it.
  std::function<void(ScriptedDialog&)> body;

 protected:
  void Work() override { body(*this); }
};

}  // namespace

// --parent takes the next token as its name only when that token is not an option, so "--parent
// --exec" gives an empty name. A repeated --parent keeps the last name. Options are
// case-sensitive, so "--EXEC" is not exec and "fettle" is not a restart. A bare "Fettle" without
// --parent is ignored.
TEST(AssayCommandLine, OptionsAndTheParentName) {
  struct Case {
    std::vector<std::wstring> arguments;
    bool exec;
    bool parentGiven;
    const wchar_t* parentName;
    bool restart;
  } cases[] = {
      {{L"--parent", L"Fettle", L"--exec"}, true, true, L"Fettle", true},
      {{L"--parent", L"--exec"}, true, true, L"", false},
      {{L"--exec", L"--parent", L"fettle"}, true, true, L"fettle", false},
      {{L"--exec", L"--exec"}, true, false, L"", false},
      {{L"--EXEC"}, false, false, L"", false},
      {{L"--parent", L"Other", L"--parent", L"Fettle"}, false, true, L"Fettle", true},
      {{L"--parent", L"--parent", L"Fettle"}, false, true, L"Fettle", true},
      {{L"Fettle", L"--exec"}, true, false, L"", false},
      {{}, false, false, L"", false},
  };
  for (const Case& c : cases) {
    // A fresh Utils per case, so no parsed flag carries over.
    Utils utils(FakeSystem::Services());
    utils.SetArguments(c.arguments);
    utils.ParseCommandLine();
    const std::wstring which = c.arguments.empty() ? L"(none)" : c.arguments[0] + L"...";
    EXPECT_EQ(c.exec, utils.IsExec()) << which.c_str();
    EXPECT_EQ(c.parentGiven, utils.IsParentGiven()) << which.c_str();
    EXPECT_EQ(c.parentName, utils.ParentName()) << which.c_str();
    EXPECT_EQ(c.restart, utils.IsStartedByFettle()) << which.c_str();
  }
}

TEST_F(AssayRun, Ipv6CheckTakesOnlyTheExactValueTrue) {
  // With no IPv6 on the adapter, only the setting decides the answer.
  FakeSystem::ipv6Available = false;
  struct Case {
    const char* set;
    bool needed;
  } cases[] = {
      {"<Set name=\"ipv6_enabled\" value=\"true\"/>", true},
      {"<Set name=\"ipv6_enabled\" value=\"True\"/>", false},
      {"<Set name=\"ipv6_enabled\" value=\"false\"/>", false},
      {"", false},  // missing value
  };
  for (const Case& c : cases) {
    Script(c.set);
    Utils utils(FakeSystem::Services());
    utils.SetSettingXml(&xml);
    // The check's answer is also kept and read back through IsIpv6SettingNeeded.
    EXPECT_EQ(c.needed, utils.CheckIpv6Needed()) << c.set;
    EXPECT_EQ(c.needed, utils.IsIpv6SettingNeeded()) << c.set;
  }
  // An adapter with IPv6 ready needs nothing.
  FakeSystem::ipv6Available = true;
  Script(kIpv6On);
  Utils utils(FakeSystem::Services());
  utils.SetSettingXml(&xml);
  EXPECT_FALSE(utils.CheckIpv6Needed());
}

TEST_F(AssayRun, ClockCheckWithoutAnNtpElementNeedsNothingAndFetchesOnly) {
  Script("");
  Utils utils(FakeSystem::Services());
  utils.SetSettingXml(&xml);
  // Set first so the test sees the check clear it: with no ntp element there is no clock to set,
  // only fetching.
  xml.setClock = true;
  EXPECT_FALSE(utils.CheckNtpNeeded());
  EXPECT_FALSE(xml.setClock);
  EXPECT_FALSE(utils.IsClockSettingNeeded());
}

TEST(AssayClock, DifferenceOfExactlyTheThresholdNeedsSetting) {
  // The comparison uses the absolute difference and includes the threshold: 60000 ms meets a 60000
  // threshold, and 59999 does not.
  EXPECT_TRUE(Utils::ClockDiffersEnough(60000.0L, 60000));
  EXPECT_FALSE(Utils::ClockDiffersEnough(59999.0L, 60000));
  EXPECT_TRUE(Utils::ClockDiffersEnough(-60000.0L, 60000));  // behind as much as ahead
  // Zero meets a zero threshold because equality counts.
  EXPECT_TRUE(Utils::ClockDiffersEnough(0.0L, 0));
  // The threshold is unsigned: -1 is the largest one.
  EXPECT_FALSE(Utils::ClockDiffersEnough(3600000.0L, -1));
}

TEST(AssayProgress, BandPositionStaysInItsBandWithoutWrapping) {
  struct Case {
    unsigned length;
    unsigned received;
    int position;
  } cases[] = {
      {200000000u, 0u, 0},          // nothing yet
      {200000000u, 1u, 40},
      {200000000u, 100000000u, 65},  // the product needs more than 32 bits
      {200000000u, 199999999u, 89},
      {200000000u, 200000000u, 90},
      {4000000000u, 3999999999u, 89},
      {0u, 5000u, 40},   // no Content-Length: no share known
      {100u, 150u, 90},  // more than announced
  };
  // The expected values are 40 plus the received share of the 50-wide band, rounded down and
  // capped at 90. For example, 100000000 of 200000000 gives 40+25=65, and 50×100000000 is
  // 5000000000, above the 32-bit 4294967295. 199999999 still gives 89, and only the full length
  // gives 90.
  for (const Case& c : cases)
    EXPECT_EQ(c.position, CAssayDlg::BandPosition(40, 90, c.length, c.received)) << c.length << " " << c.received;
}

TEST_F(AssayRun, ReportsNeverMoveTheBarBack) {
  Script("");
  Utils utils(FakeSystem::Services());
  ScriptedDialog dialog(utils, xml);
  dialog.body = [](ScriptedDialog& self) {
    // 43 comes after 45, so the bar must stay at 45 for it.
    for (uint8_t position : {45, 43, 47}) self.ReportProgress(position);
  };
  EXPECT_EQ(IDCANCEL, dialog.DoModal(nullptr));
  // The leading 0 is the bar's start position before any report.
  EXPECT_EQ((std::vector<WPARAM>{0, 45, 45, 47}), dialog.ShownPositions());
  // A scripted body leaves the worker unfinished, even though the dialog closed with IDCANCEL.
  EXPECT_FALSE(utils.IsWorkerFinished());
}

TEST_F(AssayRun, Ipv6NeededGoesTo20_30_40_100WithoutDownloading) {
  Script(kIpv6On);
  FakeSystem::ipv6Available = false;
  Utils utils(FakeSystem::Services());
  utils.SetSettingXml(&xml);
  CAssayDlg dialog(utils, xml);
  EXPECT_EQ(IDCANCEL, dialog.DoModal(nullptr));
  // With IPv6 needing setting, the run goes from 40 straight to 100 without a download band in
  // between.
  EXPECT_EQ((std::vector<WPARAM>{0, 20, 30, 40, 100}), dialog.ShownPositions());
  EXPECT_TRUE(utils.IsWorkerFinished());
  EXPECT_TRUE(utils.IsIpv6SettingNeeded());
  // The script has no ntp element, so the clock check finds nothing to set.
  EXPECT_FALSE(utils.IsClockSettingNeeded());
  EXPECT_TRUE(Started().empty());
}

TEST_F(AssayRun, CancelAnsweredNoGoesOnAndAConfirmedCancelIsFinal) {
  Script("");
  Utils utils(FakeSystem::Services());
  // The wait dialog exists before the run, so a confirmed cancel can show it (kWaitExitTitle
  // below); the test destroys it at the end.
  utils.WaitDialog().Create(CommonResourceStrings.Module(), nullptr);
  ScriptedDialog dialog(utils, xml);
  // A manual-reset event, so the driver only looks for the dialog after the first report is shown.
  HANDLE reported = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  std::vector<bool> answers;
  dialog.body = [&](ScriptedDialog& self) {
    answers.push_back(self.ReportProgress(20));
    SetEvent(reported);
    // Gives the driver time to open the cancel question before the next report, so report 30 finds
    // the question open and waits.
    Sleep(800);
    answers.push_back(self.ReportProgress(30));  // waits while the question is open
    answers.push_back(self.ReportProgress(40));
    // Holds the last report until after the close has been confirmed, so it returns false.
    Sleep(6000);
    answers.push_back(self.ReportProgress(50));
  };
  std::thread driver([&] {
    WaitForSingleObject(reported, kPatience);
    const HWND window = Await(kCheckTitle);
    // Control 1001 is read with PBM_GETPOS below, so it is the progress bar.
    const HWND bar = GetDlgItem(window, 1001);
    Press(window, CAssayDlg::kCancelButtonId);
    const HWND question = Await(kCancelQuestion);
    PostMessageW(window, WM_CLOSE, 0, 0);  // ignored while the question is open
    Sleep(1200);
    EXPECT_EQ(nullptr, FindVisible(kCloseQuestion));
    // Still 20, because report 30 is blocked until the question is answered.
    EXPECT_EQ(20, SendMessageW(bar, PBM_GETPOS, 0, 0));  // the worker waits at its report
    Press(question, IDNO);
    // Answering No lets the waiting reports 30 and 40 through, and both return true.
    EXPECT_TRUE(WaitFor([&] { return SendMessageW(bar, PBM_GETPOS, 0, 0) == 40; }));
    PostMessageW(window, WM_CLOSE, 0, 0);
    EXPECT_TRUE(AwaitAndPress(kCloseQuestion, IDYES));
    EXPECT_NE(nullptr, Await(kWaitExitTitle));
    // Once the close is confirmed, the check dialog hides and its cancel button is disabled while
    // the wait window shows.
    EXPECT_FALSE(IsWindowVisible(window));
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(window, CAssayDlg::kCancelButtonId)));
    // After a confirmed cancel nothing asks again.
    PostMessageW(window, WM_CLOSE, 0, 0);
    SendMessageW(window, WM_COMMAND, CAssayDlg::kCancelButtonId, 0);
    Sleep(300);
    EXPECT_EQ(nullptr, FindVisible(kCloseQuestion));
    EXPECT_EQ(nullptr, FindVisible(kCancelQuestion));
  });
  // Runs the dialog on this thread while the driver acts on it from the other.
  EXPECT_EQ(IDCANCEL, dialog.DoModal(nullptr));
  driver.join();
  CloseHandle(reported);
  // Three reports went through before the confirmed cancel, and the one after it returned false.
  EXPECT_EQ((std::vector<bool>{true, true, true, false}), answers);
  EXPECT_EQ(kWorkerCancelled, dialog.GetState());
  utils.WaitDialog().DestroyWindow();
}

// Both a std::exception and a thrown int end the modal loop with IDCANCEL and leave the worker
// unfinished.
TEST_F(AssayRun, WorkerThatThrowsEndsTheDialogUnfinished) {
  Script("");
  struct Case {
    const char* what;
    std::function<void(ScriptedDialog&)> body;
  } cases[] = {
      {"standard exception",
       [](ScriptedDialog& self) {
         self.ReportProgress(20);
         throw std::runtime_error("broken");
       }},
      {"any other exception", [](ScriptedDialog&) { throw 1; }},
  };
  for (const Case& c : cases) {
    Utils utils(FakeSystem::Services());
    ScriptedDialog dialog(utils, xml);
    dialog.body = c.body;
    EXPECT_EQ(IDCANCEL, dialog.DoModal(nullptr)) << c.what;
    EXPECT_FALSE(utils.IsWorkerFinished()) << c.what;
  }
}

TEST_F(AssayRun, CancelConfirmedAfterTheWorkersLastReportHandsNothingOver) {
  Script(std::string(kLicence) + kIpv6On);
  FakeSystem::ipv6Available = false;
  FakeSystem::adminProcess = 1;  // elevated: no confirmation stands before "execFettle"
  Utils utils(FakeSystem::Services());
  utils.SetArguments({L"--exec"});
  utils.ParseCommandLine();
  // CloseAfterLastReport posts a close only after the worker's last report, so the close is
  // confirmed when the checks are already done.
  const CloseAfterLastReport lateClose;
  ASSERT_TRUE(lateClose.Installed());
  std::thread driver([] {
    EXPECT_TRUE(AwaitAndPress(kLicenceTitle, CEulaDlg::kAgreeId));
    EXPECT_TRUE(AwaitAndPress(kCloseQuestion, IDYES));
  });
  // RunWorkflow still returns 1; the confirmed close must stop the hand-over even though IPv6
  // needs setting.
  EXPECT_EQ(1, RunWorkflow(xml, utils));
  driver.join();
  EXPECT_TRUE(CloseAfterLastReport::Queued());
  EXPECT_TRUE(utils.IsWorkerFinished());  // the worker had passed its last report
  EXPECT_TRUE(utils.IsIpv6SettingNeeded());
  // Nothing started, so execFettle never ran.
  EXPECT_TRUE(Started().empty());
}

TEST_F(AssayRun, LicenceDialogAgreeRefuseAndCloseBox) {
  Script("");
  struct Case {
    const char* what;
    std::function<void()> drive;
    INT_PTR result;
  } cases[] = {
      {"agree", [] { AwaitAndPress(kLicenceTitle, CEulaDlg::kAgreeId); }, CEulaDlg::kAgreeId},
      {"refuse, Yes",
       [] {
         AwaitAndPress(kLicenceTitle, CEulaDlg::kRefuseId);
         AwaitAndPress(kCancelQuestion, IDYES);
       },
       CEulaDlg::kRefuseId},
      {"refuse, No, then agree",
       [] {
         AwaitAndPress(kLicenceTitle, CEulaDlg::kRefuseId);
         AwaitAndPress(kCancelQuestion, IDNO);
         // Waits for the question to close first, so the agree press comes only after the licence
         // dialog has control again.
         WaitFor([] { return FindVisible(kCancelQuestion) == nullptr; });
         AwaitAndPress(kLicenceTitle, CEulaDlg::kAgreeId);
       },
       CEulaDlg::kAgreeId},
      {"close box, Yes",
       [] {
         PostMessageW(Await(kLicenceTitle), WM_CLOSE, 0, 0);
         AwaitAndPress(kCloseQuestion, IDYES);
       },
       IDCANCEL},
  };
  // Loaded once before any licence dialog and held by the LibraryHandle until the test ends.
  const LibraryHandle richEdit = LoadSystemLibrary(L"riched20.dll");
  ASSERT_TRUE(richEdit);
  for (const Case& c : cases) {
    CEulaDlg dialog;
    dialog.SetLicenseFile(folder / L"licence.rtf");
    std::wstring shownText;
    std::thread driver([&] {
      const HWND window = Await(kLicenceTitle);
      // Only the opening of the text is compared, so 256 characters are enough.
      wchar_t text[256] = {};
      if (window) GetWindowTextW(GetDlgItem(window, CEulaDlg::kTextId), text, 256);
      shownText = text;
      c.drive();
    });
    // Agree returns kAgreeId, a confirmed refusal returns kRefuseId and a confirmed close returns
    // IDCANCEL.
    EXPECT_EQ(c.result, dialog.DoModal(nullptr)) << c.what;
    driver.join();
    // The RTF arrived as text, not as its markup.
    EXPECT_EQ(0u, shownText.find(L"使用許諾契約 (sample licence)")) << c.what;
  }
}

TEST_F(AssayRun, WorkflowWithoutExecShowsTheErrorBoxOnly) {
  Script(kLicence);
  Utils utils(FakeSystem::Services());
  // The driver answers the error box, and RunWorkflow blocks until it does.
  std::thread driver([] { EXPECT_TRUE(AwaitAndPress(kNoExecCaption, IDOK)); });
  EXPECT_EQ(1, RunWorkflow(xml, utils));
  driver.join();
  EXPECT_TRUE(Started().empty());
  EXPECT_FALSE(utils.WaitDialog().IsWindow());  // gone with the workflow
}

TEST_F(AssayRun, LicenceNotShownOrRefusedEndsTheWorkflow) {
  struct Case {
    const char* what;
    std::string set;
    bool shown;
  } cases[] = {
      {"no license_uri", "", false},
      {"no such file", "<Set name=\"license_uri\" value=\"missing.rtf\"/>", false},
      {"empty file", "<Set name=\"license_uri\" value=\"empty.rtf\"/>", false},
      {"refused", kLicence, true},
  };
  // A zero-byte licence file, tested separately from a missing one.
  folder.Write(L"empty.rtf", "");
  for (const Case& c : cases) {
    // IPv6 always needs setting here, so any check that did run would hand over and record a
    // start; an empty Started() therefore shows the workflow stopped at the licence.
    Script(c.set + kIpv6On);
    FakeSystem::ipv6Available = false;
    Utils utils(FakeSystem::Services());
    utils.SetArguments({L"--exec"});
    utils.ParseCommandLine();
    std::thread driver([&] {
      // Licences that are never shown need no driver.
      if (!c.shown) return;
      EXPECT_TRUE(AwaitAndPress(kLicenceTitle, CEulaDlg::kRefuseId)) << c.what;
      EXPECT_TRUE(AwaitAndPress(kCancelQuestion, IDYES)) << c.what;
    });
    EXPECT_EQ(1, RunWorkflow(xml, utils)) << c.what;
    driver.join();
    EXPECT_FALSE(utils.IsWorkerFinished()) << c.what;  // no check dialog
    EXPECT_TRUE(Started().empty()) << c.what;
  }
}

TEST_F(AssayRun, SettingNeededHandsOverElevatedOrAfterTheConfirmation) {
  struct Case {
    const char* what;
    int32_t adminProcess;
    int confirmButton;  // 0: no confirmation expected
    bool handedOver;
  } cases[] = {
      {"elevated", 1, 0, true},
      {"confirmed", 0, IDOK, true},
      {"refused", 0, IDCANCEL, false},
  };
  for (const Case& c : cases) {
    Script(std::string(kLicence) + kIpv6On);
    FakeSystem::ipv6Available = false;
    FakeSystem::adminProcess = c.adminProcess;
    // The fixture's recorder persists across cases, so its list is cleared; no other thread runs
    // at this point.
    shell.started.clear();
    Utils utils(FakeSystem::Services());
    utils.SetArguments({L"--exec"});
    utils.ParseCommandLine();
    std::thread driver([&] {
      EXPECT_TRUE(AwaitAndPress(kLicenceTitle, CEulaDlg::kAgreeId)) << c.what;
      if (c.confirmButton == 0) return;
      EXPECT_TRUE(AwaitAndPress(kConfirmTitle, c.confirmButton)) << c.what;
      if (c.confirmButton == IDCANCEL) {
        // Cancelling the confirmation asks the cancel question, and Yes ends the run without a
        // hand-over.
        EXPECT_TRUE(AwaitAndPress(kCancelQuestion, IDYES)) << c.what;
      }
    });
    EXPECT_EQ(1, RunWorkflow(xml, utils)) << c.what;
    driver.join();
    EXPECT_TRUE(utils.IsWorkerFinished()) << c.what;
    // A hand-over starts fettle.exe and nothing else, so the download is skipped.
    EXPECT_EQ(c.handedOver ? std::vector<std::wstring>{In(L"fettle.exe")} : std::vector<std::wstring>{}, Started())
        << c.what;
    if (c.handedOver) {
      EXPECT_FALSE(xml.isSetIpv6) << c.what;  // IPv6 needs setting
      EXPECT_TRUE(xml.isSetNtp) << c.what;    // the clock does not
    }
  }
}

TEST_F(AssayRun, RestartByFettleSkipsLicenceAndChecks) {
  Script(kIpv6On);  // no licence value: the restart never asks for it
  FakeSystem::ipv6Available = false;
  FakeSystem::verifyResult = false;
  Utils utils(FakeSystem::Services());
  // --exec with --parent Fettle is the restart form: no licence, no checks, straight to
  // downloadSkiff.
  utils.SetArguments({L"--exec", L"--parent", L"Fettle"});
  utils.ParseCommandLine();
  EXPECT_EQ(1, RunWorkflow(xml, utils));
  EXPECT_TRUE(utils.IsWorkerFinished());
  // IPv6 is enabled and unavailable, yet nothing is found needed, because the checks were skipped.
  EXPECT_FALSE(utils.IsIpv6SettingNeeded());
  // downloadSkiff ran (here without a Download element, so as failed).
  EXPECT_EQ((std::vector<std::wstring>{In(L"download.exe"), In(L"downloadFailed.exe")}), Started());
}

TEST(AssayVerifiedFile, TheDownloadedFileStartsOnlyAsTheVerifiedOne) {
  TempFolder folder;
  const std::wstring skiff = folder.Write(L"Skiff.exe", "x");
  const std::wstring other = folder.Write(L"Other.exe", "x");
  std::wstring upper = skiff;
  // An upper-case copy of the same path, used to show that matching ignores case.
  for (wchar_t& c : upper) c = towupper(c);
  const std::wstring url = L"http://127.0.0.1/help";

  StartRecorder recorder;
  VerifiedFileShell verified(recorder, skiff, skiff);
  // Paths match without regard to case and after ".." is resolved, and a null path is never
  // verified.
  EXPECT_TRUE(verified.IsVerified(skiff.c_str()));
  EXPECT_TRUE(verified.IsVerified(upper.c_str()));
  EXPECT_TRUE(verified.IsVerified((folder / L"sub\\..\\Skiff.exe").c_str()));
  EXPECT_FALSE(verified.IsVerified(other.c_str()));
  EXPECT_FALSE(verified.IsVerified(nullptr));
  EXPECT_TRUE(verified.IsDownloaded(upper.c_str()));
  // A URL is not the downloaded file.
  EXPECT_FALSE(verified.IsDownloaded(url.c_str()));

  struct Case {
    const char* what;
    std::wstring downloaded, verified, file;
    bool starts;
  } cases[] = {
      {"verified download", skiff, skiff, upper, true},
      {"other program", skiff, skiff, other, true},
      {"browser URL", skiff, skiff, url, true},
      {"download without a check", skiff, L"", skiff, false},
      {"download, another file checked", skiff, other, skiff, false},
      {"other program, nothing checked", skiff, L"", other, true},
  };
  // Only the downloaded file is held back, and only when the verified path is empty or names
  // another file; other programs and URLs pass.
  for (const Case& c : cases) {
    StartRecorder next;
    VerifiedFileShell guard(next, c.downloaded, c.verified);
    // Values above 32 mean a start, following ShellExecute's convention; the recorder returns 42.
    const auto instance = reinterpret_cast<INT_PTR>(guard.Execute(nullptr, nullptr, c.file.c_str(), nullptr, nullptr, SW_SHOW));
    EXPECT_EQ(c.starts, instance > 32) << c.what;
    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof(info);
    info.lpFile = c.file.c_str();
    EXPECT_EQ(c.starts, guard.ExecuteEx(info) != FALSE) << c.what;
    EXPECT_EQ(c.starts, reinterpret_cast<INT_PTR>(info.hInstApp) > 32) << c.what;
    // An allowed file passes once through Execute and once through ExecuteEx, so it is recorded
    // twice, and a refused one is never recorded.
    const std::vector<std::wstring> expected = c.starts ? std::vector<std::wstring>{c.file, c.file} : std::vector<std::wstring>{};
    EXPECT_EQ(expected, next.Started()) << c.what;
  }
}
