// The worker protocol of the progress dialogs, on a dialog of the test
// library: how the dialog ends when its worker ends, fails or has no timer.
// Wine's SetTimer does not fail, so a failing one comes through the seam.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <functional>
#include <stdexcept>
#include <thread>

#include "CheckProgram/Common/CommonWaitExitDlg.h"
#include "CheckProgram/Common/ResourceStringTable.h"
#include "CheckProgram/Common/Window/CommonControls.h"
#include "CheckProgram/Common/Window/MessageMap.h"
#include "CheckProgram/Common/Window/WorkerDialog.h"
#include "NetworkClient/Handles.h"

using namespace Kestrel::Harbor;
using Window::WorkerDialog;

namespace {

constexpr WORD kTemplateId = 2001;
constexpr wchar_t kTitle[] = L"作業中";
constexpr INT_PTR kEnded = 2;
constexpr INT_PTR kFailed = 77;
constexpr INT_PTR kStuck = 99;  // the test ended a dialog that did not end
constexpr DWORD kPatience = 20000;

ResourceStringTable commonTexts;
ResourceStringTable testLibrary;

UINT_PTR WINAPI FailingSetTimer(HWND, UINT_PTR, UINT, TIMERPROC) {
  SetLastError(ERROR_NOT_ENOUGH_QUOTA);
  return 0;
}

WorkerDialog::Setup TestSetup() {
  WorkerDialog::Setup setup(commonTexts, {1205, 1204}, {1207, 1206}, L"Test");
  setup.endedResult = kEnded;
  setup.failedResult = kFailed;
  setup.dialogName = L"TestDialog";
  setup.tracesExit = true;
  return setup;
}

class TestDialog : public Window::DialogImpl {
 public:
  TestDialog(CCommonWaitExitDlg& waitDialog, std::function<void()> body)
      : DialogImpl(kTemplateId), worker_(*this, waitDialog, TestSetup()), body_(std::move(body)) {}

 private:
  DIALOG_MESSAGE_MAP_BEGIN()
    DIALOG_MESSAGE(WM_INITDIALOG, OnInitDialog)
    DIALOG_CHAIN(worker_)
  DIALOG_MESSAGE_MAP_END()

  LRESULT OnInitDialog(UINT, WPARAM, LPARAM, BOOL&) {
    worker_.Start(body_);
    return 0;
  }

  WorkerDialog worker_;
  std::function<void()> body_;
};

class WorkerProtocol : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_TRUE(Window::InitCommonControlClasses(ICC_PROGRESS_CLASS));
    ASSERT_EQ(0, commonTexts.Load(L"Quire.dll"));
    ASSERT_EQ(0, testLibrary.Load(L"TestStrings.dll"));
  }
  void TearDown() override { Window::ReplaceSetTimer(nullptr); }

  // Runs the dialog to its end; a dialog still open after the patience is
  // ended with kStuck.
  static INT_PTR RunToItsEnd(TestDialog& dialog) {
    KernelHandle ended(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    std::thread watchdog([&] {
      if (WaitForSingleObject(ended.get(), kPatience) == WAIT_TIMEOUT)
        PostMessageW(FindWindowW(nullptr, kTitle), UM_APP_EXIT, kStuck, 0);
    });
    const INT_PTR result = dialog.DoModal(testLibrary.Module(), nullptr);
    SetEvent(ended.get());
    watchdog.join();
    return result;
  }
};

}  // namespace

TEST_F(WorkerProtocol, DialogEndsWithItsWorkerAndItsFailureEndsItWithTheFailureResult) {
  struct Case {
    const char* what;
    std::function<void()> body;
    bool timerFails;
    INT_PTR result;
  } cases[] = {
      {"worker ends", [] { Sleep(300); }, false, kEnded},
      {"standard exception", [] { throw std::runtime_error("broken"); }, false, kFailed},
      {"any other exception", [] { throw 5; }, false, kFailed},
      {"no timer, worker ends", [] { Sleep(300); }, true, kEnded},
      {"no timer, worker ends at once", [] {}, true, kEnded},
      {"no timer, exception", [] { throw std::logic_error("broken"); }, true, kFailed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Window::ReplaceSetTimer(c.timerFails ? FailingSetTimer : nullptr);
    CCommonWaitExitDlg waitDialog;
    ASSERT_NE(nullptr, waitDialog.Create(commonTexts.Module(), nullptr));
    TestDialog dialog(waitDialog, c.body);
    EXPECT_EQ(c.result, RunToItsEnd(dialog));
    // The exit-wait dialog heard that the work has ended.
    EXPECT_EQ(1, waitDialog.AnimationState());
    waitDialog.DestroyWindow();
  }
}
