#include "SystemCheckProgram/ProgressDlg.h"

#include "SystemCheckProgram/GaugeConstants.h"

namespace Kestrel::Harbor::Gauge {

CProgressDlg::CProgressDlg(Utils& waitDialog, LibSettingXml::SettingXml& settingXml)
    : ScriptDialog(kProgressTemplateId, waitDialog, settingXml, true) {}

void CProgressDlg::Start() {
  // The bar shows 100 as soon as the worker runs.
  if (!ReportProgress(100)) return;
  Sleep(1000);
  if (!ReportProgress(100)) return;
  RunScript();
  ReportProgress(100);
}

}  // namespace Kestrel::Harbor::Gauge
