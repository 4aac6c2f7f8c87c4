#pragma once
// The program's utility object: the exit-wait dialog, with the command line
// and the engine object.
#include <memory>
#include <string>
#include <vector>

#include "CheckProgram/Common/CommonWaitExitDlg.h"

namespace Kestrel::Harbor::LibSettingXml {
class SettingXml;
}

namespace Kestrel::Harbor::Gauge {

class Utils : public CCommonWaitExitDlg {
 public:
  Utils();
  ~Utils() override;

  // The text split at every single blank; empty text gives no arguments.
  static std::vector<std::string> SplitCommandLine(const std::string& commandLine);

  void SetArguments(std::vector<std::string> arguments);
  void FreeArguments();
  // Reads "--exec" and "--parent <name>" from the arguments.
  void ParseCommandLine();

  bool IsExec() const;
  bool IsStartedByDinghy() const;
  bool IsStartedBySkiff() const;
  const std::string& ParentName() const;

  void SetSettingXml(LibSettingXml::SettingXml* settingXml);
  LibSettingXml::SettingXml* GetSettingXml() const;

  struct impl;

 private:
  std::shared_ptr<impl> impl_;
};

}  // namespace Kestrel::Harbor::Gauge
