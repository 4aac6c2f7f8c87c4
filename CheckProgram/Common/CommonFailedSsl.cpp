/*
 * Runs the certificate question's modal loop: each button ends it with its own id and the close
 * box with IDCANCEL. When a check is given, a 100 ms timer ends the question as a stop once the
 * check says true.
 */
#include "CheckProgram/Common/CommonFailedSsl.h"

#include "NetworkClient/WindowUtility.h"

struct CCommonFailedSsl::impl {
  std::function<bool()> abandoned;
  Kestrel::Harbor::LibHarbor::WindowUtility::IconFromResource icons;
};

CCommonFailedSsl::CCommonFailedSsl(std::function<bool()> abandoned)
    : DialogImpl(kTemplateId), impl_(std::make_shared<impl>()) {
  impl_->abandoned = std::move(abandoned);
}

CCommonFailedSsl::~CCommonFailedSsl() = default;

LRESULT CCommonFailedSsl::OnInitDialog(UINT, WPARAM, LPARAM, BOOL&) {
  // From the library the template came from, which need not be the
  // process's resource module: this dialog runs on a download worker.
  impl_->icons.SetIcon(Handle(), TemplateModule());
  // Without a check no timer is set, so only the user can end the question.
  if (impl_->abandoned) SetTimer(kAbandonTimerId, kAbandonPeriod);
  return 0;
}

LRESULT CCommonFailedSsl::OnClose(UINT, WPARAM, LPARAM, BOOL&) {
  EndDialog(IDCANCEL);
  return 0;
}

LRESULT CCommonFailedSsl::OnTimer(UINT, WPARAM timerId, LPARAM, BOOL& handled) {
  if (timerId != kAbandonTimerId) {
    // Timers other than its own go on to default handling.
    handled = FALSE;
    return 0;
  }
  if (impl_->abandoned()) {
    // The timer is killed before ending, so the check is not asked again.
    KillTimer(kAbandonTimerId);
    EndDialog(kStopId);
  }
  return 0;
}

LRESULT CCommonFailedSsl::OnButton(WORD, WORD id, HWND, BOOL&) {
  EndDialog(id);
  return 0;
}
