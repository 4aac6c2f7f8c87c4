#pragma once
// One run of the check program: licence, check dialog, and the hand-over
// to the setting program when a setting is needed.
#include <memory>

namespace Kestrel::Harbor::LibSettingXml {
class SettingXml;
}

class CCommonWaitExitDlg;

namespace Kestrel::Harbor::Assay {

class Utils;

class CWorkflow {
 public:
  CWorkflow();
  CWorkflow(const CWorkflow&) = delete;
  CWorkflow& operator=(const CWorkflow&) = delete;
  // Destroys the exit-wait dialog's window.
  ~CWorkflow();

  int Run(LibSettingXml::SettingXml& settingXml, Utils& utils);

  struct impl {
    CCommonWaitExitDlg* waitDialog = nullptr;
  };

 private:
  // The licence step: true when the user agreed.
  bool AgreeToLicence(LibSettingXml::SettingXml& settingXml);

  std::shared_ptr<impl> impl_;
};

// Builds a workflow, runs it and destroys it; 1.
int RunWorkflow(LibSettingXml::SettingXml& settingXml, Utils& utils);

}  // namespace Kestrel::Harbor::Assay
