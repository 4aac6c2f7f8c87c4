#pragma once
// The confirmation before the setting program starts: 1 start it, 2 refused.
#include <windows.h>

#include <memory>

#include "CheckProgram/Common/Window/DialogImpl.h"
#include "CheckProgram/Common/Window/MessageMap.h"
#include "UtilityLibrary/Interface/ZelPlatform.h"

class CCommonWaitExitDlg;

namespace Kestrel::Harbor {
class ResourceStringTable;
namespace LibSettingXml {
class SettingXml;
}
}  // namespace Kestrel::Harbor

class CConfirmExecSettingDlg : public Kestrel::Harbor::Window::DialogImpl {
 public:
  static constexpr WORD kTemplateId = 1104;

  // Whether the process runs elevated and whether an administrator is
  // logged on (nonzero: yes).
  using AdminQuery = decltype(&ZelUserInfo_IsAdminProcess);
  struct Elevation {
    AdminQuery isAdminProcess;
    AdminQuery isAdminLoggedOn;
  };
  static Elevation SystemElevation();

  // texts: the common strings (the close and cancel questions).
  // programName: the first argument of the trace texts.
  CConfirmExecSettingDlg(const Kestrel::Harbor::ResourceStringTable& texts, const TCHAR* programName,
                         CCommonWaitExitDlg* waitDialog, Kestrel::Harbor::LibSettingXml::SettingXml* settingXml,
                         Elevation elevation = SystemElevation());
  ~CConfirmExecSettingDlg() override;

  // True when the first button gets the elevation shield.
  static bool NeedsShield(const Elevation& elevation);

  DIALOG_MESSAGE_MAP_BEGIN()
    DIALOG_MESSAGE(WM_INITDIALOG, OnInitDialog)
    DIALOG_MESSAGE(WM_CLOSE, OnClose)
    DIALOG_COMMAND_ID(IDOK, OnOk)
    DIALOG_COMMAND_ID(IDCANCEL, OnCancel)
  DIALOG_MESSAGE_MAP_END()

  LRESULT OnInitDialog(UINT, WPARAM, LPARAM, BOOL&);
  LRESULT OnClose(UINT, WPARAM, LPARAM, BOOL&);
  LRESULT OnOk(WORD, WORD, HWND, BOOL&);
  LRESULT OnCancel(WORD, WORD, HWND, BOOL&);

  struct impl;

 private:
  void AskToEnd(int textId, int captionId);

  std::shared_ptr<impl> impl_;
};
