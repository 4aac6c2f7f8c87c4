#pragma once
// Dialog windows of the front ends: a class per dialog template with a
// message map, run modal or created modeless from the resource module.
#include <windows.h>

namespace Kestrel::Harbor::Window {

class DialogImpl {
 public:
  explicit DialogImpl(WORD templateId) : templateId_(templateId) {}
  DialogImpl(const DialogImpl&) = delete;
  DialogImpl& operator=(const DialogImpl&) = delete;

  // The message map: true when the message was handled, its result in result.
  virtual BOOL ProcessWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) = 0;
  virtual ~DialogImpl();
  // The procedure the templates are created with.
  virtual DLGPROC GetDialogProc() const;
  // Called once the window is gone (WM_NCDESTROY).
  virtual void OnFinalMessage(HWND window);

  // Runs the dialog modally from the resource module; -1 when it cannot be made.
  INT_PTR DoModal(HWND parent = GetActiveWindow());
  // The same from the given module, leaving the resource module alone.
  INT_PTR DoModal(HINSTANCE module, HWND parent);
  // Creates it modeless from the resource module; null when it cannot be made.
  HWND Create(HWND parent);
  HWND Create(HINSTANCE module, HWND parent);
  // Ends a modal loop with the result; a modeless dialog is destroyed.
  BOOL EndDialog(INT_PTR result);
  BOOL DestroyWindow();

  HWND Handle() const { return window_; }
  bool IsWindow() const { return window_ != nullptr && ::IsWindow(window_); }
  WORD TemplateId() const { return templateId_; }
  // The module the template was taken from (icons come from it too).
  HINSTANCE TemplateModule() const { return module_; }
  HWND GetDlgItem(int id) const { return ::GetDlgItem(window_, id); }
  LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const;
  BOOL PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const;
  BOOL ShowWindow(int command) const { return ::ShowWindow(window_, command); }
  UINT_PTR SetTimer(UINT_PTR id, UINT period) const { return ::SetTimer(window_, id, period, nullptr); }
  BOOL KillTimer(UINT_PTR id) const { return ::KillTimer(window_, id); }

 protected:
  static INT_PTR CALLBACK DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

 private:
  HWND window_ = nullptr;
  WORD templateId_;
  HINSTANCE module_ = nullptr;
  bool modal_ = false;
};

}  // namespace Kestrel::Harbor::Window
