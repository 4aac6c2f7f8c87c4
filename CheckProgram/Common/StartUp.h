#pragma once
// Start-up and shutdown shared by the check and setting programs: resource
// tables, settings file, command line, single-instance check, window layer
// and utility library around the program's workflow.
#include <windows.h>

#include <vector>

#include "NetworkClient/Text.h"

namespace Kestrel::Harbor {

namespace LibSettingXml {
class SettingXml;
}

// The names one program starts with.
struct ProgramNames {
  const TCHAR* programName;            // first argument of every trace text
  const TCHAR* settingsFile;           // e.g. "Assay.xml"
  const TCHAR* topProgramName;         // name of the top Program
  const TCHAR* ownResourceLibrary;     // e.g. "AssayResource.dll"
  const TCHAR* commonResourceLibrary;  // "Quire.dll"
  const TCHAR* startFailedText;        // event-log text when the common library is missing
  int startFailedStringId;             // common string written on any other start-up failure
  const TCHAR* doubleBootTrace;        // trace when the single-instance check fails
};

// What start-up hands over to the program.
class FrontEnd {
 public:
  virtual ~FrontEnd() = default;
  // The process arguments after the program path.
  virtual void SetArguments(std::vector<tstring> arguments) = 0;
  virtual void ParseCommandLine() = 0;
  virtual void FreeArguments() = 0;
  // Runs the workflow once; its result becomes the exit code.
  virtual int RunWorkflow(LibSettingXml::SettingXml& settingXml) = 0;
};

// Where the run takes its instance and arguments from; tests replace them.
struct StartUpContext {
  HINSTANCE instance = nullptr;
  const TCHAR* commandLine = nullptr;           // traced only
  std::vector<tstring> arguments;                // after the program path
  tstring baseFolder;                            // folder of the settings file; empty: the program's
};

// The context of this process: its arguments, its own module.
StartUpContext ProcessContext(HINSTANCE instance, const TCHAR* commandLine);

// The whole run: the workflow's result, or -1 when start-up failed (the
// failure is written to the event log).
int RunFrontEnd(const ProgramNames& names, FrontEnd& program, const StartUpContext& context);

}  // namespace Kestrel::Harbor
