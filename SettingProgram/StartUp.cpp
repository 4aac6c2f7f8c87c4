/*
 * Starts the setting program, runs its workflow and shuts it down. Start-up loads the common
 * strings, reads Fettle.xml, fills the version variables, takes the application mutexes, reads the
 * command line, then loads the program's own resources, the common controls, the window module and
 * the Ambry library. Each failure writes an event-log error and returns -1 after undoing what was
 * set up so far. On success the workflow's result is returned after teardown in reverse order.
 */
#include "SettingProgram/StartUp.h"

#include <commctrl.h>

#include <clocale>

#include "CheckProgram/Common/Window/AppModule.h"
#include "CheckProgram/Common/Window/CommonControls.h"
#include "NetworkClient/DebugTrace.h"
#include "NetworkClient/EventLog.h"
#include "NetworkClient/ProcessUtility.h"
#include "NetworkClient/WindowUtility.h"
#include "ScriptEngine/SettingXml.h"
#include "SettingProgram/FettleConstants.h"
#include "SettingProgram/Globals.h"
#include "SettingProgram/Workflow.h"
#include "UtilityLibrary/Ambry.h"

namespace Kestrel::Harbor::Fettle {

using namespace LibHarbor;
using LibSettingXml::ApplicationMutexes;
using LibSettingXml::SettingXml;
using LibSettingXml::SettingXmlError;

namespace {

// Id of the start-failure text in the common string library, which is the reason that library is
// loaded first.
constexpr int kStartFailedText = 1220;

void WriteError(const tstring& text) { EventLog::Write(EVENTLOG_ERROR_TYPE, _T("%s"), text.c_str()); }
void WriteStartFailed() { WriteError(CommonResourceStrings.GetString(kStartFailedText)); }

}  // namespace

int Run(HINSTANCE instance, const wchar_t* commandLine) {
  setlocale(LC_ALL, "");
  SettingXml settingXml;
  ApplicationMutexes mutexes;

  // Until this load succeeds no library text is available, so this failure writes a fixed literal
  // message instead of WriteStartFailed.
  if (CommonResourceStrings.Load(_T("Quire.dll")) != 0) {
    DebugTrace(_T("[%s] Common Resource Read error"), kProgramName);
    WriteError(_T("Fettleが起動できませんでした。"));
    return -1;
  }
  try {
    settingXml.xmlFileName = _T("Fettle.xml");
    settingXml.Load();
    settingXml.topProgramName = _T("Fettle");
    // The result is not checked, so a file without usable version data still starts.
    settingXml.SetVersionVariables();
    mutexes = settingXml.GetApplicationMutexes();
  } catch (const SettingXmlError&) {
    DebugTrace(_T("[%s] Setting Xml Read error"), kProgramName);
    WriteStartFailed();
    // Mutexes that were already taken are released before leaving.
    mutexes.Clear();
    return -1;
  }

  DebugTrace(_T("[%s] CommandLine : [%s]"), kProgramName, commandLine ? commandLine : L"");
  Application.SetArguments(ProcessUtility::GetCommandLineArguments());
  Application.ParseCommandLine();
  // Frees the parsed arguments and releases the mutexes. It does not end the window module, so the
  // Ambry failure below calls Term itself first.
  const auto failAfterArguments = [&](const TCHAR* trace) {
    DebugTrace(trace, kProgramName);
    WriteStartFailed();
    Application.FreeArguments();
    mutexes.Clear();
    return -1;
  };
  if (!mutexes.CheckAll()) return failAfterArguments(_T("[%s] Double Boot"));
  if (OwnResourceStrings.Load(_T("FettleResource.dll")) != 0) return failAfterArguments(_T("[%s] Resource Read error"));
  WindowUtility::SetResourceModule(OwnResourceStrings.Module());
  Window::InitCommonControlClasses(ICC_BAR_CLASSES);
  Window::AppModule module;
  if (FAILED(module.Init(instance))) return failAfterArguments(_T("[%s] Module init error"));
  // A zero result counts as failure here.
  if (ZelInitialize() == 0) {
    module.Term();
    return failAfterArguments(_T("[%s] Ambry init error"));
  }

  // Returns 1 whenever the workflow ran.
  const int exitCode = RunWorkflow(settingXml, Application, CommonResourceStrings);

  ZelFinalize();
  module.Term();
  mutexes.Clear();
  Application.FreeArguments();
  return exitCode;
}

}  // namespace Kestrel::Harbor::Fettle
