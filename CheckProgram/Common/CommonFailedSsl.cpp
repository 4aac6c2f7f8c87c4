#include "CheckProgram/Common/CommonFailedSsl.h"

#include "NetworkClient/WindowUtility.h"

struct CCommonFailedSsl::impl {
  Kestrel::Harbor::LibHarbor::WindowUtility::IconFromResource icons;
};

CCommonFailedSsl::CCommonFailedSsl() : DialogImpl(kTemplateId), impl_(std::make_shared<impl>()) {}

CCommonFailedSsl::~CCommonFailedSsl() = default;

LRESULT CCommonFailedSsl::OnInitDialog(UINT, WPARAM, LPARAM, BOOL&) {
  impl_->icons.SetIcon(Handle());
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
