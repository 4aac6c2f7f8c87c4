#include "SystemCheckProgram/ProgressDlg.h"

#include "SystemCheckProgram/GaugeConstants.h"

namespace Kestrel::Harbor::Gauge {

CProgressDlg::CProgressDlg(Utils& waitDialog, LibSettingXml::SettingXml& settingXml)
    : ScriptDialog(kProgressTemplateId, waitDialog, settingXml, true) {}

void CProgressDlg::OnInitControls() {
  progressBar_ = Window::ProgressBar(GetDlgItem(Window::WorkerDialog::kProgressBarId));
  if (progressBar_) {
    progressBar_.SetRange(0, 100);
    SendMessage(UM_APP_PROGRESS, 0);
  }
}

void CProgressDlg::SetProgress(WPARAM position) { progressBar_.SetPos(position); }

void CProgressDlg::Start() {
  PostMessage(UM_APP_PROGRESS, 100);
  Sleep(1000);
  if (!ReportProgress(100)) return;
  RunScript();
  ReportProgress(100);
}

bool CProgressDlg::ReportProgress(uint8_t position) {
  if (!Checkpoint(position)) return false;
  const uint8_t highest = impl_->progressMax;
  if (highest <= 100) PostMessage(UM_APP_PROGRESS, highest);
  return true;
}

}  // namespace Kestrel::Harbor::Gauge
