/*
 * Shows the confirmation before the setting program starts. OK ends it with IDOK at once, while
 * the cancel button and the close box each ask a yes/no question with their own string ids and end
 * it with IDCANCEL only on yes. The elevation queries are passed in, by default the utility
 * library's functions, so NeedsShield can be tested with other functions.
 */
#include "CheckProgram/Common/ConfirmExecSettingDlg.h"

#include <commctrl.h>

#include "CheckProgram/Common/CommonStringIds.h"
#include "CheckProgram/Common/ResourceStringTable.h"
#include "CheckProgram/Common/YesNoQuestion.h"
#include "NetworkClient/DebugTrace.h"
#include "NetworkClient/WindowUtility.h"
#include "UtilityLibrary/Interface/ZelPlatform.h"

using Kestrel::Harbor::ResourceStringTable;
using Kestrel::Harbor::kCancelCaption;
using Kestrel::Harbor::kCancelText;
using Kestrel::Harbor::kCloseCaption;
using Kestrel::Harbor::kCloseText;
using Kestrel::Harbor::LibHarbor::DebugTrace;

struct CConfirmExecSettingDlg::impl {
  impl(const ResourceStringTable& texts, const TCHAR* programName, CCommonWaitExitDlg* waitDialog,
       Kestrel::Harbor::LibSettingXml::SettingXml* settingXml, Elevation elevation)
      : texts(texts), programName(programName), waitDialog(waitDialog), settingXml(settingXml),
        elevation(elevation) {}

  // Only a reference is kept, so the string table must outlive the dialog.
  const ResourceStringTable& texts;
  const TCHAR* programName;
  CCommonWaitExitDlg* waitDialog;
  Kestrel::Harbor::LibSettingXml::SettingXml* settingXml;
  Elevation elevation;
  Kestrel::Harbor::YesNoQuestion question;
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
  // The shield shows only when the process query returns exactly 0 (not elevated) and the
  // logged-on query returns exactly 1. Any other return values show no shield.
  return elevation.isAdminProcess() == 0 && elevation.isAdminLoggedOn() == 1;
}

LRESULT CConfirmExecSettingDlg::OnInitDialog(UINT, WPARAM, LPARAM, BOOL&) {
  impl_->icons.SetIcon(Handle());
  if (NeedsShield(impl_->elevation)) {
    DebugTrace(_T("[%s] CConfirmExecSettingDlg Show ShieldIcon"), impl_->programName);
    ::SendMessage(GetDlgItem(IDOK), BCM_SETSHIELD, 0, 1);
  }
  return 0;
}

LRESULT CConfirmExecSettingDlg::OnOk(WORD, WORD, HWND, BOOL&) {
  EndDialog(IDOK);
  return 0;
}

LRESULT CConfirmExecSettingDlg::OnCancel(WORD, WORD, HWND, BOOL&) {
  AskToEnd(kCancelText, kCancelCaption);
  return 0;
}

LRESULT CConfirmExecSettingDlg::OnClose(UINT, WPARAM, LPARAM, BOOL&) {
  AskToEnd(kCloseText, kCloseCaption);
  return 0;
}

void CConfirmExecSettingDlg::AskToEnd(int textId, int captionId) {
  // A no answer leaves the dialog open.
  if (impl_->question.Ask(Handle(), impl_->texts, textId, captionId)) EndDialog(IDCANCEL);
}
