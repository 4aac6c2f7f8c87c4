// Gauge started as its starters start it, its dialogs driven from here:
// windows found by title, buttons pressed, the bar read, boxes answered.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <filesystem>
#include <string>

#include "NetworkClient/PathUtility.h"
#include "tests/support/ProgramStarter.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestWindows.h"

using namespace Kestrel::Testing;
using Kestrel::Harbor::LibHarbor::PathUtility::GetModuleFolder;

namespace {

// Titles that the tests use to find the program's windows and boxes.
const wchar_t kProgressTitle[] = L"OSの確認";
const wchar_t kLoaderTitle[] = L"OSを確認しています";
const wchar_t kCancelQuestion[] = L"中止の確認";
const wchar_t kCloseQuestion[] = L"終了の確認";
const wchar_t kWaitExitTitle[] = L"終了しています";
const wchar_t kNoExecCaption[] = L"起動エラー";
// Milliseconds that each wait for a window may take before it gives up with null.
constexpr DWORD kPatience = 20000;

// Each test copies the built program and its resource library into a temporary folder, writes that
// folder's Gauge.xml and starts the copy as a separate process.
class GaugeRun : public ::testing::Test {
 protected:
  // A copy of the program with its library and the given script.
  void Prepare(const std::string& topProgramBody, bool withLibrary = true) {
    for (const wchar_t* file : {L"Gauge.exe", L"GaugeResource.dll"}) {
      // Leaving out the library lets a test reach the start-up failure that happens before the
      // settings are read.
      if (!withLibrary && std::wstring(file) == L"GaugeResource.dll") continue;
      ASSERT_TRUE(CopyFileW((GetModuleFolder() + L"\\" + file).c_str(), (folder / file).c_str(), FALSE)) << file;
    }
    // The body becomes the content of the Program element named Gauger, in a file that declares
    // Shift_JIS.
    folder.Write(L"Gauge.xml", "<?xml version=\"1.0\" encoding=\"Shift_JIS\"?>\n<Settings><Program name=\"Gauger\">" +
                                   topProgramBody + "</Program></Settings>");
  }
  PROCESS_INFORMATION Start(const std::wstring& arguments) {
    return programs.Start(folder.Text(), L"Gauge.exe", arguments);
  }
  static HWND Await(const PROCESS_INFORMATION& process, const wchar_t* title) {
    // Returns null once kPatience passes with no visible window of that title, which is why
    // callers assert on the result.
    return AwaitVisible(process.dwProcessId, title, kPatience);
  }
  // Writes the file of that name (Shift-JIS bytes) into the folder.
  std::string MarkerStep(const std::string& name = "marker.txt") const {
    // The redirection is written as &gt; because it sits inside an XML attribute. The file
    // appearing in the folder proves that the step ran.
    return "<Execute wait=\"true\" showCmd=\"SW_HIDE\" param=\"/c echo x&gt;" + Narrow(folder.Text()) + "\\" + name +
           "\">C:\\windows\\system32\\cmd.exe</Execute>";
  }
  // Keeps only the low byte of each character, so the result matches only for folder paths made of
  // single-byte characters.
  static std::string Narrow(const std::wstring& text) { return std::string(text.begin(), text.end()); }
  static std::string Box(const std::string& title) {
    // The title doubles as the text, so Await can find each box by its own name.
    return "<MessageBox title=\"" + title + "\">" + title + "</MessageBox>";
  }
  TempFolder folder;
  ProgramStarter programs;  // after the folder: its programs end before the folder goes
};

}  // namespace

// The sequence is box, file step, box. When the second box is shown, the file must already exist,
// which shows the elements run in order.
TEST_F(GaugeRun, ProgressDialogRunsTheScriptToItsEnd) {
  Prepare(Box("first") + MarkerStep() + Box("second"));
  const PROCESS_INFORMATION gauge = Start(L"--exec --parent Skiff");
  const HWND dialog = Await(gauge, kProgressTitle);
  ASSERT_NE(nullptr, dialog);
  // The bar is looked up by control id 1001 and polled until its position reads 100.
  const HWND bar = GetDlgItem(dialog, 1001);
  ASSERT_NE(nullptr, bar);
  EXPECT_TRUE(WaitFor([&] { return SendMessageW(bar, PBM_GETPOS, 0, 0) == 100; }));

  const HWND first = Await(gauge, L"first");
  ASSERT_NE(nullptr, first);
  EXPECT_EQ(dialog, GetWindow(first, GW_OWNER));  // the script's boxes belong to the dialog
  PressButton(first, IDOK);
  const HWND second = Await(gauge, L"second");
  ASSERT_NE(nullptr, second);
  EXPECT_TRUE(std::filesystem::exists(folder / L"marker.txt"));
  PressButton(second, IDOK);
  // The exit code is 1 because RunWorkflow returns 1.
  EXPECT_EQ(1u, ExitCodeOf(gauge));
}

TEST_F(GaugeRun, ShiftJisTextsReachTheBoxAndTheStartedProgramIntact) {
  // Half-width katakana, a kanji whose second byte is a backslash, and one
  // with the lead byte 0xE0.
  const std::string katakana = "\xB6\xC3\xBA\xDE\xD8";
  const std::string hyou = "\x95\x5C";
  const std::string you = "\xE0\x40";
  Prepare("<MessageBox title=\"" + hyou + katakana + "\">" + hyou + "n" + hyou + "\\n" + you + katakana +
          "</MessageBox>" + MarkerStep(hyou + you + katakana + ".txt"));
  const PROCESS_INFORMATION gauge = Start(L"--exec --parent Skiff");
  // The converted title of the box as built from the Shift-JIS bytes above.
  const HWND box = Await(gauge, L"表ｶﾃｺﾞﾘ");
  ASSERT_NE(nullptr, box);
  wchar_t text[64] = {};
  GetDlgItemTextW(box, 0xFFFF, text, 64);
  // The "n" after the first kanji stays a letter even though that kanji ends in a backslash byte.
  // Only the explicit backslash-n becomes a line break.
  EXPECT_EQ(std::wstring(L"表n表\n漾ｶﾃｺﾞﾘ"), text);
  PressButton(box, IDOK);
  EXPECT_EQ(1u, ExitCodeOf(gauge));
  // The multibyte file name reaches the started command and the file system unchanged.
  EXPECT_TRUE(std::filesystem::exists(folder / L"表漾ｶﾃｺﾞﾘ.txt"));
}

TEST_F(GaugeRun, CancelAnsweredNoResumesWhereTheScriptPaused) {
  Prepare(Box("first") + Box("second"));
  const PROCESS_INFORMATION gauge = Start(L"--exec --parent Skiff");
  const HWND dialog = Await(gauge, kProgressTitle);
  ASSERT_NE(nullptr, dialog);
  const HWND first = Await(gauge, L"first");
  ASSERT_NE(nullptr, first);

  // Pressing control 3 brings up the cancel question awaited next.
  PressButton(dialog, 3);
  const HWND question = Await(gauge, kCancelQuestion);
  ASSERT_NE(nullptr, question);
  // A close request while the question is open asks nothing more.
  PostMessageW(dialog, WM_CLOSE, 0, 0);
  // The script goes on to its next element and waits there.
  PressButton(first, IDOK);
  // For 1.5 seconds no second box may appear, because the script stays paused while the question
  // is open.
  EXPECT_FALSE(WaitFor([&] { return FindVisibleWindow(gauge.dwProcessId, L"second") != nullptr; }, 1500));
  EXPECT_EQ(nullptr, FindVisibleWindow(gauge.dwProcessId, kCloseQuestion));

  // Answering No lets the script move on to its next element, and the dialog stays visible.
  PressButton(question, IDNO);
  const HWND second = Await(gauge, L"second");
  ASSERT_NE(nullptr, second);
  EXPECT_TRUE(IsWindowVisible(dialog));
  PressButton(second, IDOK);
  EXPECT_EQ(1u, ExitCodeOf(gauge));
}

TEST_F(GaugeRun, CancelAnsweredYesShowsTheExitWaitAndSkipsTheRest) {
  Prepare(Box("first") + MarkerStep() + Box("never"));
  const PROCESS_INFORMATION gauge = Start(L"--exec --parent Skiff");
  const HWND dialog = Await(gauge, kProgressTitle);
  ASSERT_NE(nullptr, dialog);
  const HWND first = Await(gauge, L"first");
  ASSERT_NE(nullptr, first);

  // A close request gets its own question, and Yes hides the dialog, shows the exit-wait window
  // and disables control 3.
  PostMessageW(dialog, WM_CLOSE, 0, 0);
  const HWND question = Await(gauge, kCloseQuestion);
  ASSERT_NE(nullptr, question);
  PressButton(question, IDYES);
  EXPECT_NE(nullptr, Await(gauge, kWaitExitTitle));
  EXPECT_FALSE(IsWindowVisible(dialog));
  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, 3)));
  // A later cancel request changes nothing.
  PostMessageW(dialog, WM_CLOSE, 0, 0);

  // The marker file must stay absent, because the file step after the first box is skipped.
  PressButton(first, IDOK);  // the element that was running ends; the rest is skipped
  EXPECT_EQ(1u, ExitCodeOf(gauge));
  EXPECT_FALSE(std::filesystem::exists(folder / L"marker.txt"));
}

TEST_F(GaugeRun, LoaderDialogForDinghyOwnsTheScriptsBoxes) {
  Prepare(Box("first"));
  // The argument order is reversed here, and the parent is still found.
  const PROCESS_INFORMATION gauge = Start(L"--parent Dinghy --exec");
  const HWND dialog = Await(gauge, kLoaderTitle);
  ASSERT_NE(nullptr, dialog);
  const HWND first = Await(gauge, L"first");
  ASSERT_NE(nullptr, first);
  EXPECT_EQ(dialog, GetWindow(first, GW_OWNER));
  PressButton(first, IDOK);
  EXPECT_EQ(1u, ExitCodeOf(gauge));
}

TEST_F(GaugeRun, SecondCopyIsRefusedWhileTheFirstHoldsItsBootCheck) {
  // The mutex name carries the test's process id, so separate test runs do not share the object.
  Prepare("<BootCheck><Mutex name=\"GaugeProgramTest" + std::to_string(GetCurrentProcessId()) +
          "\" checkExist=\"true\"/></BootCheck>" + Box("hold"));
  const PROCESS_INFORMATION first = Start(L"--exec --parent Skiff");
  const HWND hold = Await(first, L"hold");
  ASSERT_NE(nullptr, hold);
  const PROCESS_INFORMATION second = Start(L"--exec --parent Skiff");
  // The refused copy ends with -1, read back as a DWORD exit code.
  EXPECT_EQ(static_cast<DWORD>(-1), ExitCodeOf(second));
  PressButton(hold, IDOK);
  EXPECT_EQ(1u, ExitCodeOf(first));
}

TEST_F(GaugeRun, WithoutExecTheErrorBoxShowsAndNoScriptRuns) {
  Prepare(MarkerStep());
  const PROCESS_INFORMATION gauge = Start(L"--parent Skiff");
  const HWND box = Await(gauge, kNoExecCaption);
  ASSERT_NE(nullptr, box);
  PressButton(box, IDOK);
  // The exit code is 1 even though Workflow::Run returned 0, and no script step runs.
  EXPECT_EQ(1u, ExitCodeOf(gauge));
  EXPECT_FALSE(std::filesystem::exists(folder / L"marker.txt"));
}

TEST_F(GaugeRun, MissingResourceLibraryEndsTheStart) {
  Prepare(MarkerStep(), false);
  const PROCESS_INFORMATION gauge = Start(L"--exec");
  // The start ends with -1 before any script is read, and no box is shown.
  EXPECT_EQ(static_cast<DWORD>(-1), ExitCodeOf(gauge));
  EXPECT_FALSE(std::filesystem::exists(folder / L"marker.txt"));
}
