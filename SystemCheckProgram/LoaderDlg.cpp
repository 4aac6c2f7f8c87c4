#include "SystemCheckProgram/LoaderDlg.h"

#include "SystemCheckProgram/GaugeConstants.h"

namespace Kestrel::Harbor::Gauge {

CLoaderDlg::CLoaderDlg(Utils& waitDialog, LibSettingXml::SettingXml& settingXml)
    : ScriptDialog(kLoaderTemplateId, waitDialog, settingXml, false) {}

// Without a bar the reports only pass the gate.
void CLoaderDlg::Start() {
  Sleep(1000);
  if (!ReportProgress(100)) return;
  RunScript();
  ReportProgress(100);
}

}  // namespace Kestrel::Harbor::Gauge
