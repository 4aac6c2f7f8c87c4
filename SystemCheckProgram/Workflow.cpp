/*
 * Dispatches one run after start-up. CWorkflow::Run creates the hidden exit-wait window. It then
 * shows the missing-exec error, runs the loader or progress dialog chosen by the parent name, or
 * runs the script directly. The workflow keeps the Utils pointer so that its destructor can
 * destroy the window. RunWorkflow triggers that when its local workflow goes out of scope.
 */
#include "SystemCheckProgram/Workflow.h"

#include <exception>

#include "NetworkClient/DebugTrace.h"
#include "ScriptEngine/SettingXml.h"
#include "SystemCheckProgram/GaugeConstants.h"
#include "SystemCheckProgram/Globals.h"
#include "SystemCheckProgram/LoaderDlg.h"
#include "SystemCheckProgram/ProgressDlg.h"
#include "SystemCheckProgram/Utils.h"

namespace Kestrel::Harbor::Gauge {

using LibHarbor::DebugTrace;

CWorkflow::CWorkflow() : holder_(std::make_shared<Holder>()) {}

CWorkflow::~CWorkflow() {
  // The pointer is still null if Run was never called, and IsWindow also covers a window that is
  // already gone.
  if (holder_->utils && holder_->utils->IsWindow()) holder_->utils->DestroyWindow();
}

int CWorkflow::Run(LibSettingXml::SettingXml& settingXml, Utils& utils) {
  holder_->utils = &utils;
  utils.SetSettingXml(&settingXml);
  // The window is created before any branch, so the destructor finds it on every path, including
  // the missing-exec one.
  utils.Create(nullptr);  // hidden until a cancel is confirmed

  // This is checked before the parent, so "--parent Skiff" without --exec still gets the error box
  // and runs no script.
  if (!utils.IsExec()) {
    DebugTrace(_T("[%s] --exec param not found."), kProgramName);
    MessageBox(nullptr, ResourceStrings.GetString(kNoExecText).c_str(),
               ResourceStrings.GetString(kNoExecCaption).c_str(), MB_ICONERROR);
    return 0;
  }
  if (utils.IsStartedByDinghy()) {
    DebugTrace(_T("[%s] Show UO-01-010"), kProgramName);
    CLoaderDlg dialog(utils, settingXml);
    dialog.DoModal(GetActiveWindow());
    DebugTrace(_T("[%s] CLoaderDlg::Start Exit"), kProgramName);
  } else if (utils.IsStartedBySkiff()) {
    DebugTrace(_T("[%s] Show UO-01-020"), kProgramName);
    CProgressDlg dialog(utils, settingXml);
    dialog.DoModal(GetActiveWindow());
    DebugTrace(_T("[%s] CProgressDlg::Start Exit"), kProgramName);
  } else {
    DebugTrace(_T("[%s] Exec"), kProgramName);
    try {
      // There is no dialog here. Every exception from the script is logged and the run ends with
      // 0, so the program still goes through its normal shutdown.
      settingXml.RunTopProgram();
    } catch (const LibSettingXml::SettingXmlError&) {
      DebugTrace(_T("[%s] Exec error"), kProgramName);
    } catch (const std::exception& error) {
      // Any other failure ends the run too, never the program.
      DebugTrace(_T("[%s] Exec error: %hs"), kProgramName, error.what());
    } catch (...) {
      DebugTrace(_T("[%s] Exec error"), kProgramName);
    }
  }
  return 0;
}

int RunWorkflow(LibSettingXml::SettingXml& settingXml, Utils& utils) {
  CWorkflow workflow;
  workflow.Run(settingXml, utils);
  // Returns 1 whatever Run returned, so a run stopped by the missing-exec box also exits with 1.
  return 1;
}

}  // namespace Kestrel::Harbor::Gauge
