#pragma once
// The setting program's one run: the progress dialog, then the restart of
// the check program when the worker ran to its end.
#include <memory>

class CCommonWaitExitDlg;

namespace Kestrel::Harbor {
class ResourceStringTable;
namespace LibSettingXml {
class SettingXml;
}
}  // namespace Kestrel::Harbor

namespace Kestrel::Harbor::Fettle {

class Utils;

class CWorkflow {
 public:
  // texts: the common strings; also the library of the exit-wait template.
  CWorkflow(Utils& utils, const ResourceStringTable& texts);
  CWorkflow(const CWorkflow&) = delete;
  CWorkflow& operator=(const CWorkflow&) = delete;
  // Destroys the exit-wait dialog's window when it still exists.
  ~CWorkflow();

  int Run(LibSettingXml::SettingXml& settingXml);

  struct impl {
    CCommonWaitExitDlg* waitDialog = nullptr;
  };

 private:
  std::shared_ptr<impl> impl_;
  Utils& utils_;
  const ResourceStringTable& texts_;
};

// Builds a workflow, runs it and destroys it; 1.
int RunWorkflow(LibSettingXml::SettingXml& settingXml, Utils& utils, const ResourceStringTable& texts);

}  // namespace Kestrel::Harbor::Fettle
