/*
 * Entry point of the setting program. It hands the program's names and a front end to the shared
 * start-up routine. The front end forwards argument handling and the workflow run to the global
 * application object and the common strings.
 */
#include <windows.h>

#include "CheckProgram/Common/ProgramGlobals.h"
#include "CheckProgram/Common/StartUp.h"
#include "SettingProgram/Globals.h"
#include "SettingProgram/Workflow.h"

namespace {

using namespace Kestrel::Harbor;

// The start-up text and the double-boot trace match those used by Run in StartUp.cpp.
const ProgramNames kFettleNames = {
    L"Fettle",
    L"Fettle.xml",
    L"Fettle",
    L"FettleResource.dll",
    L"Quire.dll",
    L"Fettleが起動できませんでした。",
    1220,
    L"[%s] Double Boot",
};

// What start-up hands over to: the program's application object.
class FettleFrontEnd : public FrontEnd {
 public:
  void SetArguments(std::vector<tstring> arguments) override { Fettle::Application.SetArguments(std::move(arguments)); }
  void ParseCommandLine() override { Fettle::Application.ParseCommandLine(); }
  void FreeArguments() override { Fettle::Application.FreeArguments(); }
  int RunWorkflow(LibSettingXml::SettingXml& settingXml) override {
    return Fettle::RunWorkflow(settingXml, Fettle::Application, CommonResourceStrings);
  }
};

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, LPWSTR commandLine, int) {
  FettleFrontEnd frontEnd;
  // The shared routine's result becomes the process exit code.
  return RunFrontEnd(kFettleNames, frontEnd, ProcessContext(instance, commandLine));
}
