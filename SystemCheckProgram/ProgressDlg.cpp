#include "SystemCheckProgram/ProgressDlg.h"

#include <commctrl.h>

#include "SystemCheckProgram/GaugeConstants.h"

namespace Kestrel::Harbor::Gauge {

CProgressDlg::CProgressDlg(Utils& waitDialog, LibSettingXml::SettingXml& settingXml)
    : ScriptDialog(kProgressTemplateId, waitDialog, settingXml) {}

void CProgressDlg::OnInitControls() {
  cancelButton_ = GetDlgItem(kCancelButtonId);
  progressBar_ = GetDlgItem(kProgressBarId);
  if (progressBar_) {
    ::SendMessage(progressBar_, PBM_SETRANGE32, 0, 100);
    SendMessage(UM_APP_PROGRESS, 0);
  }
}

void CProgressDlg::OnCancelConfirmed() { EnableWindow(cancelButton_, FALSE); }

void CProgressDlg::SetProgress(WPARAM position) {
  if (progressBar_) ::SendMessage(progressBar_, PBM_SETPOS, position, 0);
}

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
