#pragma once
// Dispatch of one run: the exit-wait dialog, then the script behind the
// progress dialog the starter selects, or directly.
#include <memory>

namespace Kestrel::Harbor::LibSettingXml {
class SettingXml;
}

namespace Kestrel::Harbor::Gauge {

class Utils;

class CWorkflow {
 public:
  CWorkflow();
  CWorkflow(const CWorkflow&) = delete;
  CWorkflow& operator=(const CWorkflow&) = delete;
  // Destroys the exit-wait dialog's window.
  ~CWorkflow();

  int Run(LibSettingXml::SettingXml& settingXml, Utils& utils);

 private:
  struct Holder {
    Utils* utils = nullptr;
  };
  std::shared_ptr<Holder> holder_;
};

// Builds a workflow, runs it and destroys it; 1.
int RunWorkflow(LibSettingXml::SettingXml& settingXml, Utils& utils);

}  // namespace Kestrel::Harbor::Gauge
