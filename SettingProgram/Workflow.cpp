/*
 * Runs the setting program's visible work. It hands the engine to the application object, creates
 * the hidden exit-wait dialog, and stops with an error box unless --exec was given. Otherwise it
 * shows the modal progress dialog and afterwards runs "execAssay", but only when the worker
 * finished and no cancel was confirmed.
 */
#include "SettingProgram/Workflow.h"

#include "CheckProgram/Common/CommonWaitExitDlg.h"
#include "CheckProgram/Common/ResourceStringTable.h"
#include "NetworkClient/DebugTrace.h"
#include "ScriptEngine/SettingXml.h"
#include "SettingProgram/FettleConstants.h"
#include "SettingProgram/Utils.h"
#include "SettingProgram/WaitSettingDlg.h"

namespace Kestrel::Harbor::Fettle {

using LibHarbor::DebugTrace;

CWorkflow::CWorkflow(Utils& utils, const ResourceStringTable& texts)
    : impl_(std::make_shared<impl>()), utils_(utils), texts_(texts) {}

// Destroys the wait dialog's window if Run created it and it is still open.
CWorkflow::~CWorkflow() {
  if (impl_->waitDialog && impl_->waitDialog->IsWindow()) impl_->waitDialog->DestroyWindow();
}

int CWorkflow::Run(LibSettingXml::SettingXml& settingXml) {
  impl_->waitDialog = &utils_.WaitDialog();
  // The pointer is set before the dialog starts, because the worker and RunAssayProgram read the
  // engine through it.
  utils_.SetSettingXml(&settingXml);
  // From the common library's template; hidden until a cancel is confirmed.
  impl_->waitDialog->Create(texts_.Module(), nullptr);

  if (!utils_.IsExec()) {
    DebugTrace(_T("[%s] --exec param not found."), kProgramName);
    MessageBox(nullptr, texts_.GetString(kNoExecText).c_str(), texts_.GetString(kNoExecCaption).c_str(),
               MB_ICONERROR);
    return 0;
  }
  DebugTrace(_T("[%s] Show US-01-010"), kProgramName);
  CWaitSettingDlg dialog(utils_, texts_, settingXml);
  dialog.DoModal(GetActiveWindow());
  // A confirmed cancel is final, also one confirmed after the worker's last
  // report.
  if (utils_.WorkerFinished() && !dialog.Cancelled()) {
    DebugTrace(_T("[%s] Exec Assay"), kProgramName);
    // Its success or failure is not reported, and Run returns 0 either way.
    utils_.RunAssayProgram();
  }
  return 0;
}

int RunWorkflow(LibSettingXml::SettingXml& settingXml, Utils& utils, const ResourceStringTable& texts) {
  CWorkflow workflow(utils, texts);
  workflow.Run(settingXml);
  // Always 1, whatever path Run took.
  return 1;
}

}  // namespace Kestrel::Harbor::Fettle
