#pragma once
// The setting program's application object: the exit-wait dialog, the
// command-line flags, the engine object and whether the worker ran to its
// end.
#include <memory>
#include <vector>

#include "CheckProgram/Common/CommonWaitExitDlg.h"
#include "NetworkClient/Text.h"

namespace Kestrel::Harbor::LibSettingXml {
class SettingXml;
}

namespace Kestrel::Harbor::Fettle {

class Utils {
 public:
  Utils();
  Utils(const Utils&) = delete;
  Utils& operator=(const Utils&) = delete;
  ~Utils();

  CCommonWaitExitDlg& WaitDialog() { return waitDialog_; }

  void SetArguments(std::vector<tstring> arguments);
  void FreeArguments();
  // Reads "--exec", "--no_ipv6" and "--no_ntp"; anything else is ignored.
  void ParseCommandLine();

  bool IsExec() const;
  bool IsNoIpv6() const;
  bool IsNoNtp() const;

  // Set by the worker when it ran to its end without being cancelled.
  bool WorkerFinished() const;
  void SetWorkerFinished();

  void SetSettingXml(LibSettingXml::SettingXml* settingXml);
  LibSettingXml::SettingXml* GetSettingXml() const;

  // Install, enable and renew IPv6 over one adapter list; true when all
  // three succeeded (the chain ends at the first that fails).
  bool SetupIpv6();
  // Runs "execAssay" without the pre-run callback; false on a script error.
  bool RunAssayProgram();

  struct impl;

 private:
  CCommonWaitExitDlg waitDialog_;
  std::shared_ptr<impl> impl_;
};

}  // namespace Kestrel::Harbor::Fettle
