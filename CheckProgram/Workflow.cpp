/*
 * Runs one pass of the check program: it checks for the --exec argument, asks for licence
 * agreement unless restarted by Fettle, shows the check dialog and, when the worker finished
 * uncancelled and a setting is needed, starts Fettle, after a confirmation when the process is not
 * an administrator. The exit-wait dialog belongs to Utils; the workflow only borrows it and
 * destroys its window on destruction.
 */
#include "CheckProgram/Workflow.h"

#include "CheckProgram/AssayConstants.h"
#include "CheckProgram/AssayDlg.h"
#include "CheckProgram/Common/CommonWaitExitDlg.h"
#include "CheckProgram/Common/ConfirmExecSettingDlg.h"
#include "CheckProgram/Common/ProgramGlobals.h"
#include "CheckProgram/EulaDlg.h"
#include "CheckProgram/Utils.h"
#include "NetworkClient/DebugTrace.h"
#include "NetworkClient/Handles.h"
#include "ScriptEngine/SettingXml.h"

namespace Kestrel::Harbor::Assay {

using LibHarbor::DebugTrace;
using LibSettingXml::SettingXmlError;

CWorkflow::CWorkflow() : impl_(std::make_shared<impl>()) {}

// The pointer is only set by Run, so a workflow that never ran touches no window; the dialog
// object itself stays with Utils.
CWorkflow::~CWorkflow() {
  if (impl_->waitDialog && impl_->waitDialog->IsWindow()) impl_->waitDialog->DestroyWindow();
}

// The licence path is the program folder, a backslash and the setting value; a missing value
// throws SettingXmlError and counts as not agreed.
bool CWorkflow::AgreeToLicence(LibSettingXml::SettingXml& settingXml) {
  tstring licenceFile;
  try {
    licenceFile = settingXml.GetProgramFolder() + _T("\\") + settingXml.GetValue(kLicenceValue);
  } catch (const SettingXmlError&) {
    DebugTrace(_T("[%s] license_uri not found."), kProgramName);
    return false;
  }
  // The rich-edit control's class, only for the licence dialog.
  const LibraryHandle richEdit = LoadSystemLibrary(kRichEditLibrary);
  if (!richEdit) DebugTrace(_T("[%s] %s cannot be loaded."), kProgramName, kRichEditLibrary);
  DebugTrace(_T("[%s] Show UE-01-010"), kProgramName);
  CEulaDlg dialog;
  dialog.SetLicenseFile(licenceFile);
  const INT_PTR result = dialog.DoModal(GetActiveWindow());
  // Any result other than the agree button, closing the dialog included, counts as refusal.
  return result == CEulaDlg::kAgreeId;
}

int CWorkflow::Run(LibSettingXml::SettingXml& settingXml, Utils& utils) {
  // The wait dialog is recorded and created before any early return, so the destructor can always
  // destroy its window; Run returns 0 on every path.
  impl_->waitDialog = &utils.WaitDialog();
  utils.SetSettingXml(&settingXml);
  // Straight from the common library, hidden until a cancel is confirmed.
  impl_->waitDialog->Create(CommonResourceStrings.Module(), nullptr);

  if (!utils.IsExec()) {
    DebugTrace(_T("[%s] --exec param not found."), kProgramName);
    MessageBox(nullptr, CommonResourceStrings.GetString(kNoExecText).c_str(),
               CommonResourceStrings.GetString(kNoExecCaption).c_str(), MB_ICONERROR);
    return 0;
  }
  // A restart by Fettle skips the licence step.
  if (!utils.IsStartedByFettle() && !AgreeToLicence(settingXml)) {
    DebugTrace(_T("[%s] license not agreed."), kProgramName);
    return 0;
  }

  DebugTrace(_T("[%s] Show UE-01-020"), kProgramName);
  bool cancelled = false;
  {
    CAssayDlg dialog(utils, settingXml);
    dialog.DoModal(GetActiveWindow());
    cancelled = dialog.Cancelled();
  }

  // A confirmed cancel is final, also one confirmed after the worker's last
  // report.
  if (cancelled || !utils.IsWorkerFinished()) return 0;
  if (!(utils.IsIpv6SettingNeeded() || utils.IsClockSettingNeeded())) return 0;
  // A process without administrator rights needs the confirmation dialog, which gets the two
  // administrator checks from the services; anything but IDOK ends the run.
  if (utils.GetServices().isAdminProcess() == 0) {
    DebugTrace(_T("[%s] Show UE-01-030"), kProgramName);
    CConfirmExecSettingDlg confirm(CommonResourceStrings, kProgramName, impl_->waitDialog, &settingXml,
                                   {utils.GetServices().isAdminProcess, utils.GetServices().isAdminLoggedOn});
    if (confirm.DoModal(GetActiveWindow()) != IDOK) return 0;
  }
  DebugTrace(_T("[%s] Fettle Execute"), kProgramName);
  // The result of the script is not looked at; Run returns 0 either way.
  utils.RunFettleProgram();
  return 0;
}

// Returns 1 whatever Run returned.
int RunWorkflow(LibSettingXml::SettingXml& settingXml, Utils& utils) {
  CWorkflow workflow;
  workflow.Run(settingXml, utils);
  return 1;
}

}  // namespace Kestrel::Harbor::Assay
