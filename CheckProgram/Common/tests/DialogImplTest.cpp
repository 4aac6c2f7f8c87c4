// The dialog layer's procedure: a handler that throws leaves its message to
// the default handling, and the dialog goes on.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <stdexcept>

#include "CheckProgram/Common/ResourceStringTable.h"
#include "CheckProgram/Common/Window/CommonControls.h"
#include "CheckProgram/Common/Window/DialogImpl.h"
#include "CheckProgram/Common/Window/MessageMap.h"

using namespace Kestrel::Harbor;

namespace {

// Message numbers in the WM_APP range, so they cannot clash with system messages; each is routed
// to one handler by the map below.
constexpr UINT kThrowStandard = WM_APP + 60;
constexpr UINT kThrowOther = WM_APP + 61;
constexpr UINT kAnswer = WM_APP + 62;

class ThrowingDialog : public Window::DialogImpl {
 public:
  // Template 2001 is found at DoModal in the module passed there, which is the test library.
  ThrowingDialog() : DialogImpl(2001) {}

  // -1 means the send never stored a result; the test expects 0 for both fields.
  LRESULT standard = -1;
  LRESULT other = -1;

 private:
  DIALOG_MESSAGE_MAP_BEGIN()
    DIALOG_MESSAGE(WM_INITDIALOG, OnInitDialog)
    DIALOG_MESSAGE(kThrowStandard, OnThrowStandard)
    DIALOG_MESSAGE(kThrowOther, OnThrowOther)
    DIALOG_MESSAGE(kAnswer, OnAnswer)
  DIALOG_MESSAGE_MAP_END()

  LRESULT OnInitDialog(UINT, WPARAM, LPARAM, BOOL&) {
    // SendMessage runs the handler at once on this thread, so the throw passes through the dialog
    // procedure inside this call.
    standard = SendMessage(kThrowStandard);
    other = SendMessage(kThrowOther);
    // Still answering after both.
    EndDialog(SendMessage(kAnswer));
    return 0;
  }
  LRESULT OnThrowStandard(UINT, WPARAM, LPARAM, BOOL&) { throw std::runtime_error("broken"); }
  // Throws a non-standard value, so the test covers handlers that throw anything, not only
  // std::exception types.
  LRESULT OnThrowOther(UINT, WPARAM, LPARAM, BOOL&) { throw 3; }
  LRESULT OnAnswer(UINT, WPARAM, LPARAM, BOOL&) { return 42; }
};

}  // namespace

TEST(DialogProcedure, HandlerThatThrowsLeavesTheMessageToTheDefault) {
  ASSERT_TRUE(Window::InitCommonControlClasses(ICC_PROGRESS_CLASS));
  ResourceStringTable testLibrary;
  ASSERT_EQ(0, testLibrary.Load(L"TestStrings.dll"));
  ThrowingDialog dialog;
  // DoModal returns the value given to EndDialog, here 42 from OnAnswer, which shows the dialog
  // still answered after both throws.
  EXPECT_EQ(42, dialog.DoModal(testLibrary.Module(), nullptr));
  EXPECT_EQ(0, dialog.standard);  // unhandled: the default result
  EXPECT_EQ(0, dialog.other);
}
