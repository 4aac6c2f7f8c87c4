#pragma once
// The progress dialog shown when Skiff started the program: a bar (1001)
// and a cancel button (3).
#include "SystemCheckProgram/ScriptDialog.h"

namespace Kestrel::Harbor::Gauge {

class CProgressDlg : public ScriptDialog {
 public:
  CProgressDlg(Utils& waitDialog, LibSettingXml::SettingXml& settingXml);

  // The worker: bar to 100, a second's pause, then the script between two
  // progress reports.
  void Start();

 protected:
  void Work() override { Start(); }
};

}  // namespace Kestrel::Harbor::Gauge
