#pragma once
// The progress dialog shown when Dinghy started the program: no bar.
#include "SystemCheckProgram/ScriptDialog.h"

namespace Kestrel::Harbor::Gauge {

class CLoaderDlg : public ScriptDialog {
 public:
  CLoaderDlg(Utils& waitDialog, LibSettingXml::SettingXml& settingXml);

  // The worker: a second's pause, then the script between two reports.
  void Start();

 protected:
  void Work() override { Start(); }
};

}  // namespace Kestrel::Harbor::Gauge
