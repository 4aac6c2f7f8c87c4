/*
 * Starts the program in a fixed order: load the resource library, read the settings file into the
 * global engine, parse the command line, check the boot mutexes, then prepare the windows and hand
 * over to the workflow. A failure before the workflow writes one error entry to the event log and
 * returns -1. A start that gets through writes the started entry and returns the workflow's
 * result. The arguments and mutexes are released on both the refused path and the normal path.
 */
#include "SystemCheckProgram/StartUp.h"

#include <windows.h>
#include <commctrl.h>

#include <clocale>

#include "CheckProgram/Common/Window/CommonControls.h"
#include "NetworkClient/DebugTrace.h"
#include "NetworkClient/EventLog.h"
#include "NetworkClient/StringUtility.h"
#include "NetworkClient/WindowUtility.h"
#include "SystemCheckProgram/GaugeConstants.h"
#include "SystemCheckProgram/Globals.h"
#include "SystemCheckProgram/Workflow.h"

namespace Kestrel::Harbor::Gauge {

using namespace LibHarbor;
using LibSettingXml::ApplicationMutexes;
using LibSettingXml::SettingXmlError;

namespace {

void WriteError(const std::string& text) { EventLog::Write(EVENTLOG_ERROR_TYPE, "%s", text.c_str()); }

}  // namespace

int Run(const char* commandLine) {
  // Switches the C runtime to the user's default locale before any text is converted or written.
  setlocale(LC_ALL, "");
  ApplicationMutexes mutexes;

  if (ResourceStrings.Load(kResourceLibrary) != 0) {
    DebugTrace("[%s] Resource Read error", kProgramName);
    // Later messages come from the library's strings, which failed to load, so this text is a
    // literal converted to the ANSI code page.
    WriteError(StringUtility::ToAnsi(L"Gaugeが起動できませんでした。"));
    return -1;
  }

  try {
    Engine.xmlFileName = kSettingsFile;
    Engine.Load();
    Engine.topProgramName = kNameTag;
    Engine.SetVersionVariables();
    mutexes = Engine.GetApplicationMutexes();
    Engine.topProgramName = kNameTag;
  } catch (const SettingXmlError&) {
    DebugTrace("[%s] Setting Xml Read error", kProgramName);
    WriteError(ResourceStrings.GetString(kStartFailedText));
    return -1;
  }

  DebugTrace("[%s] CommandLine : [%s]", kProgramName, commandLine ? commandLine : "");
  Application.SetArguments(Utils::SplitCommandLine(commandLine ? commandLine : ""));
  Application.ParseCommandLine();

  // The arguments were parsed before this check, so a refused start must free them here as well as
  // release the mutexes.
  if (!mutexes.CheckAll()) {
    DebugTrace("[%s] Double Boot error", kProgramName);
    WriteError(ResourceStrings.GetString(kStartFailedText));
    Application.FreeArguments();
    mutexes.Clear();
    return -1;
  }

  WindowUtility::SetResourceModule(ResourceStrings.Module());
  // The progress dialog's bar is a common control.
  Window::InitCommonControlClasses(ICC_PROGRESS_CLASS);
  // Written only after every start-up check has passed, so a refused start leaves just its one
  // error entry.
  EventLog::Write(EVENTLOG_INFORMATION_TYPE, "%s", ResourceStrings.GetString(kStartedText).c_str());

  const int exitCode = RunWorkflow(Engine, Application);

  mutexes.Clear();
  Application.FreeArguments();
  return exitCode;
}

}  // namespace Kestrel::Harbor::Gauge
