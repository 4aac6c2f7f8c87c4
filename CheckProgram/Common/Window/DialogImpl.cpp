/*
 * Binds each dialog window to its DialogImpl object and routes the window's messages to that
 * object's message map. DoModal and Create record the mode and module, then pass the object as the
 * creation parameter. DialogProc stores that pointer in DWLP_USER on WM_INITDIALOG, and each later
 * message is looked up through it. A handled result is returned in the form the dialog manager
 * expects for that message. Binding ends on WM_NCDESTROY, or when the destructor clears the
 * pointer before it destroys a window that is still live.
 */
#include "CheckProgram/Common/Window/DialogImpl.h"

#include <exception>

#include "NetworkClient/DebugTrace.h"
#include "NetworkClient/WindowUtility.h"

namespace Kestrel::Harbor::Window {

using LibHarbor::DebugTrace;
using LibHarbor::WindowUtility::GetResourceModule;

namespace {

// Messages whose result a dialog procedure returns itself rather than
// through DWLP_MSGRESULT.
bool ReturnsResultDirectly(UINT message) {
  // For these messages the handler's result (a brush, the focus choice, an item index) is the
  // procedure's own return value; writing it to DWLP_MSGRESULT instead would lose it.
  switch (message) {
    case WM_INITDIALOG:
    case WM_COMPAREITEM:
    case WM_VKEYTOITEM:
    case WM_CHARTOITEM:
    case WM_QUERYDRAGICON:
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC:
      return true;
    default:
      return false;
  }
}

}  // namespace

DialogImpl::~DialogImpl() {
  // A window that outlives its object would call into freed memory.
  if (IsWindow()) {
    // The pointer is cleared before the destroy, so WM_DESTROY and WM_NCDESTROY find no object and
    // return at once: no handler or OnFinalMessage runs on a half-destroyed object.
    SetWindowLongPtr(window_, DWLP_USER, 0);
    ::DestroyWindow(window_);
  }
}

DLGPROC DialogImpl::GetDialogProc() const { return DialogProc; }

void DialogImpl::OnFinalMessage(HWND) {}

INT_PTR DialogImpl::DoModal(HWND parent) { return DoModal(GetResourceModule(), parent); }

INT_PTR DialogImpl::DoModal(HINSTANCE module, HWND parent) {
  // modal_ decides later whether EndDialog ends the modal loop or destroys a modeless window.
  modal_ = true;
  module_ = module;
  // The object travels as the WM_INITDIALOG lParam, where DialogProc binds it; the call returns
  // only when the modal loop ends.
  return DialogBoxParam(module, MAKEINTRESOURCE(templateId_), parent, GetDialogProc(), reinterpret_cast<LPARAM>(this));
}

HWND DialogImpl::Create(HWND parent) { return Create(GetResourceModule(), parent); }

HWND DialogImpl::Create(HINSTANCE module, HWND parent) {
  modal_ = false;
  module_ = module;
  return CreateDialogParam(module, MAKEINTRESOURCE(templateId_), parent, GetDialogProc(),
                           reinterpret_cast<LPARAM>(this));
}

BOOL DialogImpl::EndDialog(INT_PTR result) {
  if (!window_) return FALSE;
  // Without a window both modes return FALSE; a modeless window is destroyed, because ::EndDialog
  // only hides a modeless dialog.
  return modal_ ? ::EndDialog(window_, result) : ::DestroyWindow(window_);
}

BOOL DialogImpl::DestroyWindow() { return window_ ? ::DestroyWindow(window_) : FALSE; }

LRESULT DialogImpl::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) const {
  return ::SendMessage(window_, message, wParam, lParam);
}

BOOL DialogImpl::PostMessage(UINT message, WPARAM wParam, LPARAM lParam) const {
  return ::PostMessage(window_, message, wParam, lParam);
}

INT_PTR CALLBACK DialogImpl::DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  DialogImpl* self = nullptr;
  // Messages that arrive before WM_INITDIALOG (such as WM_SETFONT) find DWLP_USER still zero and
  // go to the default handling.
  if (message == WM_INITDIALOG) {
    self = reinterpret_cast<DialogImpl*>(lParam);
    SetWindowLongPtr(window, DWLP_USER, reinterpret_cast<LONG_PTR>(self));
    self->window_ = window;
  } else {
    self = reinterpret_cast<DialogImpl*>(GetWindowLongPtr(window, DWLP_USER));
  }
  // No object is bound before WM_INITDIALOG, nor after WM_NCDESTROY or the destructor has cleared
  // DWLP_USER.
  if (!self) return FALSE;

  LRESULT result = 0;
  BOOL handled = FALSE;
  // Nothing may unwind through the system's code: a handler that throws
  // leaves its message to the default handling.
  try {
    handled = self->ProcessWindowMessage(window, message, wParam, lParam, result);
  } catch (const std::exception& error) {
    DebugTrace(_T("DialogImpl::DialogProc message %u: %hs"), message, error.what());
    handled = FALSE;
  } catch (...) {
    DebugTrace(_T("DialogImpl::DialogProc message %u: exception"), message);
    handled = FALSE;
  }
  // WM_NCDESTROY is the last message, so the handler still sees it first. Clearing the binding
  // here makes IsWindow false, so the destructor will not destroy the window a second time.
  if (message == WM_NCDESTROY) {
    SetWindowLongPtr(window, DWLP_USER, 0);
    self->window_ = nullptr;
    self->OnFinalMessage(window);
    return FALSE;
  }
  if (!handled) return FALSE;
  // For example, a handled WM_CTLCOLORSTATIC returns its brush handle here as the procedure's
  // result.
  if (ReturnsResultDirectly(message)) return static_cast<INT_PTR>(result);
  // Other handled messages, such as WM_NOTIFY, pass their result through DWLP_MSGRESULT, and TRUE
  // marks the message handled.
  SetWindowLongPtr(window, DWLP_MSGRESULT, result);
  return TRUE;
}

}  // namespace Kestrel::Harbor::Window
