#include "CheckProgram/Common/ConfirmExecSettingDlg.h"

#include <commctrl.h>

#include <mutex>

#include "CheckProgram/Common/ResourceStringTable.h"
#include "NetworkClient/DebugTrace.h"
#include "NetworkClient/WindowUtility.h"
#include "UtilityLibrary/Interface/ZelPlatform.h"

using Kestrel::Harbor::ResourceStringTable;
using Kestrel::Harbor::LibHarbor::DebugTrace;

struct CConfirmExecSettingDlg::impl {
  impl(const ResourceStringTable& texts, const TCHAR* programName, CCommonWaitExitDlg* waitDialog,
       Kestrel::Harbor::LibSettingXml::SettingXml* settingXml, Elevation elevation)
      : texts(texts), programName(programName), waitDialog(waitDialog), settingXml(settingXml),
        elevation(elevation) {}

  const ResourceStringTable& texts;
  const TCHAR* programName;
  CCommonWaitExitDlg* waitDialog;
  Kestrel::Harbor::LibSettingXml::SettingXml* settingXml;
  Elevation elevation;
  bool questionOpen = false;
  std::mutex lock;
  Kestrel::Harbor::LibHarbor::WindowUtility::IconFromResource icons;
};

CConfirmExecSettingDlg::Elevation CConfirmExecSettingDlg::SystemElevation() {
  return {ZelUserInfo_IsAdminProcess, ZelUserInfo_IsAdminLoggedOn};
}

CConfirmExecSettingDlg::CConfirmExecSettingDlg(const ResourceStringTable& texts, const TCHAR* programName,
                                               CCommonWaitExitDlg* waitDialog,
                                               Kestrel::Harbor::LibSettingXml::SettingXml* settingXml,
                                               Elevation elevation)
    : DialogImpl(kTemplateId),
      impl_(std::make_shared<impl>(texts, programName, waitDialog, settingXml, elevation)) {}

CConfirmExecSettingDlg::~CConfirmExecSettingDlg() = default;

bool CConfirmExecSettingDlg::NeedsShield(const Elevation& elevation) {
  return elevation.isAdminProcess() == 0 && elevation.isAdminLoggedOn() == 1;
}

LRESULT CConfirmExecSettingDlg::OnInitDialog(UINT, WPARAM, LPARAM, BOOL&) {
  impl_->icons.SetIcon(Handle());
  if (NeedsShield(impl_->elevation)) {
    DebugTrace(_T("[%s] CConfirmExecSettingDlg Show ShieldIcon"), impl_->programName);
    ::SendMessage(GetDlgItem(IDOK), BCM_SETSHIELD, 0, 1);
  }
  const std::lock_guard<std::mutex> guard(impl_->lock);
  impl_->questionOpen = false;
  return 0;
}

LRESULT CConfirmExecSettingDlg::OnOk(WORD, WORD, HWND, BOOL&) {
  EndDialog(IDOK);
  return 0;
}

LRESULT CConfirmExecSettingDlg::OnCancel(WORD, WORD, HWND, BOOL&) {
  AskToEnd(1207, 1206);
  return 0;
}

LRESULT CConfirmExecSettingDlg::OnClose(UINT, WPARAM, LPARAM, BOOL&) {
  AskToEnd(1205, 1204);
  return 0;
}

void CConfirmExecSettingDlg::AskToEnd(int textId, int captionId) {
  {
    const std::lock_guard<std::mutex> guard(impl_->lock);
    if (impl_->questionOpen) return;
    impl_->questionOpen = true;
  }
  const int answer = MessageBox(Handle(), impl_->texts.GetString(textId).c_str(),
                                impl_->texts.GetString(captionId).c_str(), MB_YESNO);
  if (answer == IDYES) EndDialog(IDCANCEL);
  const std::lock_guard<std::mutex> guard(impl_->lock);
  impl_->questionOpen = false;
}
