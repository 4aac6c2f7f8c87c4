/*
 * Adapts the shared start-up's FrontEnd calls to the Utils it holds by reference: argument calls
 * go straight to Utils, and the workflow is Assay::RunWorkflow run with the same Utils.
 */
#include "CheckProgram/Program.h"

#include "CheckProgram/Utils.h"
#include "CheckProgram/Workflow.h"

namespace Kestrel::Harbor::Assay {

void AssayProgram::SetArguments(std::vector<tstring> arguments) { utils_.SetArguments(std::move(arguments)); }
void AssayProgram::ParseCommandLine() { utils_.ParseCommandLine(); }
void AssayProgram::FreeArguments() { utils_.FreeArguments(); }
int AssayProgram::RunWorkflow(LibSettingXml::SettingXml& settingXml) {
  return Assay::RunWorkflow(settingXml, utils_);
}

}  // namespace Kestrel::Harbor::Assay
