/*
 * Runs a front end's start-up and shutdown around its workflow. It loads the common strings, the
 * settings XML and the application mutexes, parses the command line, and checks the mutexes, whose
 * failure traces the double-boot text. Then it loads the own library and initialises the module
 * and the utility library before running the workflow. Each failure writes the start-failed text
 * to the event log and returns -1 after giving back what was taken; after the workflow those steps
 * are undone.
 */
#include "CheckProgram/Common/StartUp.h"

#include <commctrl.h>

#include <clocale>

#include "CheckProgram/Common/ProgramGlobals.h"
#include "CheckProgram/Common/Window/CommonControls.h"
#include "NetworkClient/DebugTrace.h"
#include "NetworkClient/EventLog.h"
#include "NetworkClient/ProcessUtility.h"
#include "NetworkClient/WindowUtility.h"
#include "ScriptEngine/SettingXml.h"
#include "UtilityLibrary/Interface/ZelSetup.h"

namespace Kestrel::Harbor {

using namespace LibHarbor;
using LibSettingXml::ApplicationMutexes;
using LibSettingXml::SettingXml;
using LibSettingXml::SettingXmlError;

namespace {

// Texts are written as they stand, never used as the format.
void WriteError(const tstring& text) { EventLog::Write(EVENTLOG_ERROR_TYPE, _T("%s"), text.c_str()); }

}  // namespace

StartUpContext ProcessContext(HINSTANCE instance, const TCHAR* commandLine) {
  StartUpContext context;
  context.instance = instance;
  context.commandLine = commandLine;
  context.arguments = ProcessUtility::GetCommandLineArguments();
  return context;
}

int RunFrontEnd(const ProgramNames& names, FrontEnd& program, const StartUpContext& context) {
  setlocale(LC_ALL, "");
  SettingXml settingXml;
  if (!context.baseFolder.empty()) settingXml.baseFolder = context.baseFolder;
  ApplicationMutexes mutexes;

  // This failure can only log the fixed text from the names, since the table holding the localised
  // text is not loaded.
  if (CommonResourceStrings.Load(names.commonResourceLibrary) != 0) {
    DebugTrace(_T("[%s] Common Resource Read error"), names.programName);
    WriteError(names.startFailedText);
    return -1;
  }
  const tstring& failedText = CommonResourceStrings.GetString(names.startFailedStringId);

  try {
    settingXml.xmlFileName = names.settingsFile;
    settingXml.Load();
    settingXml.topProgramName = names.topProgramName;
    settingXml.SetVersionVariables();
    mutexes = settingXml.GetApplicationMutexes();
  } catch (const SettingXmlError&) {
    DebugTrace(_T("[%s] Setting Xml Read error"), names.programName);
    WriteError(failedText);
    mutexes.Clear();
    return -1;
  }

  DebugTrace(_T("[%s] CommandLine : [%s]"), names.programName, context.commandLine ? context.commandLine : _T(""));
  program.SetArguments(context.arguments);
  program.ParseCommandLine();

  // Every failure from here on gives back what was taken.
  const auto fail = [&](const TCHAR* trace) {
    DebugTrace(trace, names.programName);
    WriteError(failedText);
    program.FreeArguments();
    mutexes.Clear();
    return -1;
  };

  if (!mutexes.CheckAll()) return fail(names.doubleBootTrace);
  if (OwnResourceStrings.Load(names.ownResourceLibrary) != 0) return fail(_T("[%s] Resource Read error"));
  // The own library becomes the resource module before any dialog of the workflow is created.
  WindowUtility::SetResourceModule(OwnResourceStrings.Module());
  Window::InitCommonControlClasses(ICC_BAR_CLASSES);
  if (FAILED(Module.Init(context.instance))) return fail(_T("[%s] Module init error"));
  // ZelInitialize returns 0 on failure. The module initialised just before is terminated here,
  // because fail does not do it.
  if (ZelInitialize() == 0) {
    Module.Term();
    return fail(_T("[%s] Ambry init error"));
  }

  const int exitCode = program.RunWorkflow(settingXml);

  // Workers still in the utility library end before it is finalised.
  settingXml.ReleaseWorkers();
  ZelFinalize();
  Module.Term();
  mutexes.Clear();
  program.FreeArguments();
  return exitCode;
}

}  // namespace Kestrel::Harbor
