#include "CheckProgram/Common/CommonFailedSsl.h"

#include "NetworkClient/WindowUtility.h"

struct CCommonFailedSsl::impl {
  Kestrel::Harbor::LibHarbor::WindowUtility::IconFromResource icons;
};

CCommonFailedSsl::CCommonFailedSsl() : DialogImpl(kTemplateId), impl_(std::make_shared<impl>()) {}

CCommonFailedSsl::~CCommonFailedSsl() = default;

LRESULT CCommonFailedSsl::OnInitDialog(UINT, WPARAM, LPARAM, BOOL&) {
  // From the library the template came from, which need not be the
  // process's resource module: this dialog runs on a download worker.
  impl_->icons.SetIcon(Handle(), TemplateModule());
  return 0;
}

LRESULT CCommonFailedSsl::OnClose(UINT, WPARAM, LPARAM, BOOL&) {
  EndDialog(IDCANCEL);
  return 0;
}

LRESULT CCommonFailedSsl::OnButton(WORD, WORD id, HWND, BOOL&) {
  EndDialog(id);
  return 0;
}
