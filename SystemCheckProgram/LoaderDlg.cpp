#include "SystemCheckProgram/LoaderDlg.h"

#include "SystemCheckProgram/GaugeConstants.h"

namespace Kestrel::Harbor::Gauge {

CLoaderDlg::CLoaderDlg(Utils& waitDialog, LibSettingXml::SettingXml& settingXml)
    : ScriptDialog(kLoaderTemplateId, waitDialog, settingXml, false) {}

void CLoaderDlg::Start() {
  Sleep(1000);
  if (!Checkpoint(100)) return;
  RunScript();
  Checkpoint(100);
}

}  // namespace Kestrel::Harbor::Gauge
