// The worker protocol of the progress dialogs, on a dialog of the test
// library: how the dialog ends when its worker ends, fails or has no timer,
// and that it never goes while its worker runs. Wine's SetTimer does not
// fail, so a failing one comes through the seam.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <atomic>
#include <functional>
#include <stdexcept>
#include <thread>

#include "CheckProgram/Common/CommonWaitExitDlg.h"
#include "CheckProgram/Common/ResourceStringTable.h"
#include "CheckProgram/Common/Window/CommonControls.h"
#include "CheckProgram/Common/Window/MessageMap.h"
#include "CheckProgram/Common/Window/WorkerDialog.h"
#include "NetworkClient/Handles.h"
#include "tests/support/TestWindows.h"

using namespace Kestrel::Harbor;
using namespace Kestrel::Testing;
using Window::WorkerDialog;

namespace {

constexpr WORD kTemplateId = 2001;
constexpr wchar_t kTitle[] = L"作業中";
// DoModal results for a worker that ended normally and for one that failed.
constexpr INT_PTR kEnded = 2;
constexpr INT_PTR kFailed = 77;
constexpr INT_PTR kStuck = 99;  // the test ended a dialog that did not end
// Milliseconds the watchdog and window waits allow before giving up.
constexpr DWORD kPatience = 20000;

// Loaded once in SetUpTestSuite and shared by all tests: commonTexts supplies the setup's string
// ids and the exit-wait dialog, testLibrary the dialog template.
ResourceStringTable commonTexts;
ResourceStringTable testLibrary;

// Acts like a failing SetTimer: it returns 0 with a last error set.
UINT_PTR WINAPI FailingSetTimer(HWND, UINT_PTR, UINT, TIMERPROC) {
  SetLastError(ERROR_NOT_ENOUGH_QUOTA);
  return 0;
}

WorkerDialog::Setup TestSetup() {
  // String ids looked up in commonTexts; 1204 is also the caption the close-question test searches
  // for.
  WorkerDialog::Setup setup(commonTexts, {1205, 1204}, {1207, 1206}, L"Test");
  setup.endedResult = kEnded;
  setup.failedResult = kFailed;
  setup.dialogName = L"TestDialog";
  setup.tracesExit = true;
  return setup;
}

class TestDialog : public Window::DialogImpl {
 public:
  using Body = std::function<void(WorkerDialog&)>;
  // worker_ is declared before body_, so it is built first; it gets this dialog, the exit-wait
  // dialog and the setup.
  TestDialog(CCommonWaitExitDlg& waitDialog, Body body)
      : DialogImpl(kTemplateId), worker_(*this, waitDialog, TestSetup()), body_(std::move(body)) {}

  bool Cancelled() const { return worker_.Cancelled(); }

 private:
  DIALOG_MESSAGE_MAP_BEGIN()
    DIALOG_MESSAGE(WM_INITDIALOG, OnInitDialog)
    DIALOG_CHAIN(worker_)
  DIALOG_MESSAGE_MAP_END()

  LRESULT OnInitDialog(UINT, WPARAM, LPARAM, BOOL&) {
    // The lambda captures this, so the body works on the same worker_, for example to call
    // ReportProgress.
    worker_.Start([this] { body_(worker_); });
    return 0;
  }

  WorkerDialog worker_;
  Body body_;
};

class WorkerProtocol : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_TRUE(Window::InitCommonControlClasses(ICC_PROGRESS_CLASS));
    ASSERT_EQ(0, commonTexts.Load(L"Quire.dll"));
    ASSERT_EQ(0, testLibrary.Load(L"TestStrings.dll"));
  }
  // nullptr restores the real SetTimer, so a failing timer cannot carry into the next test.
  void TearDown() override { Window::ReplaceSetTimer(nullptr); }

  // Runs the dialog to its end; a dialog still open after the patience,
  // its worker gone, is ended with kStuck.
  static INT_PTR RunToItsEnd(TestDialog& dialog) {
    KernelHandle ended(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    // If DoModal is still running after kPatience, posts UM_APP_EXIT with kStuck to the window
    // titled kTitle; the test then fails on the result instead of hanging.
    std::thread watchdog([&] {
      if (WaitForSingleObject(ended.get(), kPatience) == WAIT_TIMEOUT)
        PostMessageW(FindWindowW(nullptr, kTitle), UM_APP_EXIT, kStuck, 0);
    });
    const INT_PTR result = dialog.DoModal(testLibrary.Module(), nullptr);
    // Wakes the watchdog, so it leaves without posting.
    SetEvent(ended.get());
    watchdog.join();
    return result;
  }
};

}  // namespace

TEST_F(WorkerProtocol, DialogEndsWithItsWorkerAndItsFailureEndsItWithTheFailureResult) {
  struct Case {
    const char* what;
    TestDialog::Body body;
    bool timerFails;
    INT_PTR result;
  } cases[] = {
      {"worker ends", [](WorkerDialog&) { Sleep(300); }, false, kEnded},
      {"standard exception", [](WorkerDialog&) { throw std::runtime_error("broken"); }, false, kFailed},
      {"any other exception", [](WorkerDialog&) { throw 5; }, false, kFailed},
      {"no timer, worker ends", [](WorkerDialog&) { Sleep(300); }, true, kEnded},
      {"no timer, worker ends at once", [](WorkerDialog&) {}, true, kEnded},
      {"no timer, exception", [](WorkerDialog&) { throw std::logic_error("broken"); }, true, kFailed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Window::ReplaceSetTimer(c.timerFails ? FailingSetTimer : nullptr);
    CCommonWaitExitDlg waitDialog;
    // The exit-wait dialog must exist before the test dialog that reports to it.
    ASSERT_NE(nullptr, waitDialog.Create(commonTexts.Module(), nullptr));
    TestDialog dialog(waitDialog, c.body);
    // Each row: a normal end gives kEnded, any exception, standard or not, gives kFailed, with or
    // without a timer.
    EXPECT_EQ(c.result, RunToItsEnd(dialog));
    // The exit-wait dialog heard that the work has ended.
    EXPECT_EQ(1, waitDialog.AnimationState());
    waitDialog.DestroyWindow();
  }
}

TEST_F(WorkerProtocol, EarlyExitRequestWaitsForTheWorker) {
  CCommonWaitExitDlg waitDialog;
  ASSERT_NE(nullptr, waitDialog.Create(commonTexts.Module(), nullptr));
  std::atomic<bool> finished{false};
  TestDialog dialog(waitDialog, [&](WorkerDialog&) {
    Sleep(2000);
    finished = true;
  });
  std::thread poster([] {
    Sleep(100);
    // The early exit request carries kFailed, yet the result must be kEnded after the 2 s work, so
    // the dialog waits for the worker and its end decides the result.
    PostMessageW(FindWindowW(nullptr, kTitle), UM_APP_EXIT, kFailed, 0);
  });
  const INT_PTR result = RunToItsEnd(dialog);
  // Read as soon as DoModal returns, before anything else can set it.
  const bool finishedFirst = finished;
  poster.join();
  EXPECT_TRUE(finishedFirst);
  EXPECT_EQ(kEnded, result);
  EXPECT_EQ(1, waitDialog.AnimationState());
  waitDialog.DestroyWindow();
}

TEST_F(WorkerProtocol, WorkerThatThrowsDuringTheCloseQuestionKeepsTheFailureResult) {
  CCommonWaitExitDlg waitDialog;
  ASSERT_NE(nullptr, waitDialog.Create(commonTexts.Module(), nullptr));
  const KernelHandle thrown(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  TestDialog dialog(waitDialog, [&](WorkerDialog&) {
    Sleep(300);
    SetEvent(thrown.get());
    throw std::runtime_error("broken");
  });
  std::thread driver([&] {
    Sleep(100);
    // WM_CLOSE opens the close question; the driver waits for it to show, then for the throw, then
    // answers yes.
    PostMessageW(FindWindowW(nullptr, kTitle), WM_CLOSE, 0, 0);
    const std::wstring caption = commonTexts.GetString(1204);
    const HWND question = AwaitVisible(GetCurrentProcessId(), caption.c_str(), kPatience);
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(thrown.get(), kPatience));
    Sleep(200);  // the timer sees the end while the question is open
    PressButton(question, IDYES);
  });
  const INT_PTR result = RunToItsEnd(dialog);
  driver.join();
  EXPECT_EQ(kFailed, result);
  // Yes confirmed the cancel, but the failure result still wins.
  EXPECT_TRUE(dialog.Cancelled());
  EXPECT_EQ(1, waitDialog.AnimationState());
  waitDialog.DestroyWindow();
}

TEST_F(WorkerProtocol, ModalLoopEndedByQuitCancelsTheWorkerAndWaitsForIt) {
  CCommonWaitExitDlg waitDialog;
  ASSERT_NE(nullptr, waitDialog.Create(commonTexts.Module(), nullptr));
  std::atomic<bool> sawCancel{false};
  std::atomic<bool> finished{false};
  TestDialog dialog(waitDialog, [&](WorkerDialog& worker) {
    // Stops when ReportProgress returns false, meaning a cancel was seen, or after 200 × 50 ms =
    // 10 s.
    for (int i = 0; i < 200 && !sawCancel; ++i) {
      Sleep(50);
      sawCancel = !worker.ReportProgress(1);
    }
    Sleep(300);  // the end of the work takes a while
    finished = true;
  });
  const DWORD mainThread = GetCurrentThreadId();
  std::thread poster([&] {
    AwaitVisible(GetCurrentProcessId(), kTitle, kPatience);
    // A WM_QUIT on the thread queue ends the modal loop; the dialog must then cancel the worker
    // and wait for it.
    PostThreadMessageW(mainThread, WM_QUIT, 0, 0);
  });
  RunToItsEnd(dialog);
  const bool finishedFirst = finished;
  poster.join();
  MSG quit;
  // Removes any WM_QUIT still queued, so it cannot end a later test's message loop.
  PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE);
  EXPECT_TRUE(finishedFirst);
  EXPECT_TRUE(sawCancel);
  EXPECT_TRUE(dialog.Cancelled());
  waitDialog.DestroyWindow();
}
