#pragma once
// The check program as the shared start-up sees it, around its one
// application object.
#include "CheckProgram/Common/StartUp.h"

namespace Kestrel::Harbor::Assay {

class Utils;

class AssayProgram : public FrontEnd {
 public:
  explicit AssayProgram(Utils& utils) : utils_(utils) {}

  void SetArguments(std::vector<tstring> arguments) override;
  void ParseCommandLine() override;
  void FreeArguments() override;
  int RunWorkflow(LibSettingXml::SettingXml& settingXml) override;

 private:
  Utils& utils_;
};

// The program around the process's Utils object.
AssayProgram& Program();

}  // namespace Kestrel::Harbor::Assay
