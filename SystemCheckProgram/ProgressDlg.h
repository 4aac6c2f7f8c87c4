#pragma once
// The progress dialog shown when Skiff started the program: a bar (1001)
// and a cancel button (3).
#include "CheckProgram/Common/Window/ProgressBar.h"
#include "SystemCheckProgram/ScriptDialog.h"

namespace Kestrel::Harbor::Gauge {

class CProgressDlg : public ScriptDialog {
 public:
  CProgressDlg(Utils& waitDialog, LibSettingXml::SettingXml& settingXml);

  // The worker: bar to 100, a second's pause, then the script between two
  // progress reports.
  void Start();
  // Raises the highest position, waits while a question is open and posts
  // the position; false once cancelled.
  bool ReportProgress(uint8_t position);

 protected:
  void Work() override { Start(); }
  void OnInitControls() override;
  void SetProgress(WPARAM position) override;

 private:
  Window::ProgressBar progressBar_;
};

}  // namespace Kestrel::Harbor::Gauge
