// The common dialogs from the common resource library, driven in this
// process: a test thread presses the buttons of modal ones.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <thread>

#include "CheckProgram/Common/CommonFailedSsl.h"
#include "CheckProgram/Common/CommonWaitExitDlg.h"
#include "CheckProgram/Common/ConfirmExecSettingDlg.h"
#include "CheckProgram/Common/ResourceStringTable.h"
#include "CheckProgram/Common/Window/CommonControls.h"
#include "NetworkClient/WindowUtility.h"

using namespace Kestrel::Harbor;

namespace {

// Dispatches this thread's queued messages and tests the condition up to 400 times, 25 ms apart
// (about 10 s), then tests it once more. The dialogs' timers and posted messages run only while
// the queue is pumped.
template <typename Condition>
bool PumpUntil(Condition condition) {
  for (int i = 0; i < 400; ++i) {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
    if (condition()) return true;
    Sleep(25);
  }
  return condition();
}

class CommonDialogs : public ::testing::Test {
 protected:
  // The progress-bar class is registered before any dialog with a bar is made. Making the loaded
  // library the resource module lets Create and DoModal without a module take their templates from
  // it.
  static void SetUpTestSuite() {
    ASSERT_TRUE(Window::InitCommonControlClasses(ICC_PROGRESS_CLASS));
    ASSERT_EQ(0, strings.Load(L"Quire.dll"));
    LibHarbor::WindowUtility::SetResourceModule(strings.Module());
  }
  // The resource module is reset so later suites do not keep using the library.
  static void TearDownTestSuite() { LibHarbor::WindowUtility::SetResourceModule(nullptr); }
  static ResourceStringTable strings;
};
ResourceStringTable CommonDialogs::strings;

LRESULT BarPosition(const CCommonWaitExitDlg& dialog) {
  return SendMessageW(dialog.GetDlgItem(CCommonWaitExitDlg::kProgressBarId), PBM_GETPOS, 0, 0);
}

// Presses a button of the first visible window with the title, from a thread.
std::thread PressLater(const wchar_t* title, UINT message, int buttonId) {
  // Posting rather than sending keeps this thread from blocking on the dialog, whose modal loop
  // holds the test's own thread. BM_CLICK goes to the button control; any other message goes to
  // the window itself.
  return std::thread([=] {
    for (int i = 0; i < 400; ++i) {
      const HWND window = FindWindowW(nullptr, title);
      if (window && IsWindowVisible(window)) {
        if (message == BM_CLICK)
          PostMessageW(GetDlgItem(window, buttonId), BM_CLICK, 0, 0);
        else
          PostMessageW(window, message, 0, 0);
        return;
      }
      Sleep(25);
    }
  });
}

// Constant answers for the two fields of Elevation in the shield test.
int32_t ZEL_API Yes() { return 1; }
int32_t ZEL_API No() { return 0; }

}  // namespace

// The window starts hidden, with its cancel button disabled, and ignores WM_CLOSE. The end of the
// work arriving mid-animation sets state 2, after which the animation still runs on to 100 and the
// window stays shown.
TEST_F(CommonDialogs, ExitWaitStaysAtHundredWhenTheWorkEndsDuringTheAnimation) {
  CCommonWaitExitDlg dialog;
  ASSERT_NE(nullptr, dialog.Create(nullptr));
  EXPECT_FALSE(IsWindowVisible(dialog.Handle()));  // hidden until a cancel is confirmed
  EXPECT_FALSE(IsWindowEnabled(dialog.GetDlgItem(CCommonWaitExitDlg::kCancelButtonId)));
  dialog.SendMessage(WM_CLOSE);
  EXPECT_TRUE(dialog.IsWindow());  // the user cannot close it

  dialog.Start();
  EXPECT_TRUE(IsWindowVisible(dialog.Handle()));
  ASSERT_TRUE(dialog.AnimationRunning());
  dialog.SendMessage(UM_APP_PROGRESS, 2);
  EXPECT_EQ(2, dialog.AnimationState());
  EXPECT_TRUE(PumpUntil([&] { return !dialog.AnimationRunning() && BarPosition(dialog) == 100; }));
  EXPECT_TRUE(IsWindowVisible(dialog.Handle()));
  dialog.DestroyWindow();
}

// When the end arrives after the animation has stopped at 99, state 1 is set: the bar goes
// straight to 100 and the window is hidden.
TEST_F(CommonDialogs, ExitWaitHidesWhenTheAnimationIsAlreadyOver) {
  CCommonWaitExitDlg dialog;
  ASSERT_NE(nullptr, dialog.Create(nullptr));
  dialog.Start();
  // The steps follow one another without pause and stop at 99.
  ASSERT_TRUE(PumpUntil([&] { return !dialog.AnimationRunning(); }));
  EXPECT_EQ(99, BarPosition(dialog));
  dialog.SendMessage(UM_APP_PROGRESS, 2);
  EXPECT_EQ(1, dialog.AnimationState());
  EXPECT_EQ(100, BarPosition(dialog));
  EXPECT_FALSE(IsWindowVisible(dialog.Handle()));
  dialog.DestroyWindow();
}

TEST_F(CommonDialogs, CertificateFailureAnswers) {
  struct Case {
    UINT message;
    int button;
    INT_PTR result;
  } cases[] = {{BM_CLICK, 6, 6}, {BM_CLICK, 3, 3}, {WM_CLOSE, 0, 2}};
  for (const Case& c : cases) {
    CCommonFailedSsl dialog;
    // The presser is started before DoModal because DoModal blocks this thread until the dialog
    // ends.
    std::thread presser = PressLater(L"証明書の確認", c.message, c.button);
    EXPECT_EQ(c.result, dialog.DoModal(nullptr));
    presser.join();
  }
}

TEST_F(CommonDialogs, CertificateQuestionClosesAsAStopOnceAbandoned) {
  // Asked on the dialog's own thread while it is open; nobody answers.
  const DWORD thread = GetCurrentThreadId();
  const DWORD start = GetTickCount();
  bool askedElsewhere = false;
  bool shown = false;
  // The callback is polled while the dialog is open and answers true once more than 300 ms have
  // passed. The unsigned tick difference stays correct across a counter wrap.
  CCommonFailedSsl dialog([&] {
    askedElsewhere |= GetCurrentThreadId() != thread;
    shown |= FindWindowW(nullptr, L"証明書の確認") != nullptr;
    return GetTickCount() - start > 300;
  });
  EXPECT_EQ(CCommonFailedSsl::kStopId, dialog.DoModal(nullptr));
  EXPECT_TRUE(shown);
  EXPECT_FALSE(askedElsewhere);
}

// Of all four pairs, only {No, Yes} needs the shield.
TEST(ConfirmExecSetting, ShieldOnlyForAnAdministratorWithoutElevation) {
  using Elevation = CConfirmExecSettingDlg::Elevation;
  EXPECT_TRUE(CConfirmExecSettingDlg::NeedsShield(Elevation{No, Yes}));
  EXPECT_FALSE(CConfirmExecSettingDlg::NeedsShield(Elevation{Yes, Yes}));
  EXPECT_FALSE(CConfirmExecSettingDlg::NeedsShield(Elevation{No, No}));
  EXPECT_FALSE(CConfirmExecSettingDlg::NeedsShield(Elevation{Yes, No}));
}
