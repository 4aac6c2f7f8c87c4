#include "SystemCheckProgram/ScriptDialog.h"

#include "ScriptEngine/SettingXml.h"
#include "SystemCheckProgram/GaugeConstants.h"
#include "SystemCheckProgram/Globals.h"
#include "SystemCheckProgram/Utils.h"

namespace Kestrel::Harbor::Gauge {

namespace {

// The dialogs trace none of their steps.
Window::WorkerDialog::Setup ScriptSetup(bool disablesCancelButton) {
  Window::WorkerDialog::Setup setup(ResourceStrings, {kCloseText, kCloseCaption}, {kCancelText, kCancelCaption},
                                    kProgramName);
  setup.disablesCancelButton = disablesCancelButton;
  return setup;
}

}  // namespace

ScriptDialog::impl::impl(ScriptDialog& owner, Utils& exitWait, LibSettingXml::SettingXml& engine,
                         bool disablesCancelButton)
    : settingXml(&engine), worker(owner, exitWait, ScriptSetup(disablesCancelButton)) {}

ScriptDialog::ScriptDialog(WORD templateId, Utils& waitDialog, LibSettingXml::SettingXml& settingXml,
                           bool disablesCancelButton)
    : DialogImpl(templateId), impl_(std::make_shared<impl>(*this, waitDialog, settingXml, disablesCancelButton)) {}

ScriptDialog::~ScriptDialog() = default;

LRESULT ScriptDialog::OnInitDialog(UINT, WPARAM, LPARAM, BOOL&) {
  icons_.SetIcon(Handle());
  OnInitControls();
  if (!impl_->worker.Start([this] { Work(); })) return 0;
  impl_->settingXml->SetMessageBoxOwner(Handle());
  SetWindowPos(Handle(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  return 0;
}

bool ScriptDialog::Checkpoint(uint8_t position) {
  if (position > impl_->progressMax) impl_->progressMax = position;
  return impl_->worker.Gate().Pass();
}

void ScriptDialog::RunScript() {
  impl_->settingXml->SetPreRunCallback(OnPreRun, this);
  try {
    impl_->settingXml->RunTopProgram();
  } catch (const LibSettingXml::SettingXmlError&) {
    // A script error ends the run.
  }
}

bool ScriptDialog::OnPreRun(void* dialog) {
  return static_cast<ScriptDialog*>(dialog)->impl_->worker.Gate().Pass();
}

LRESULT ScriptDialog::OnUmAppProgress(UINT, WPARAM position, LPARAM, BOOL&) {
  SetProgress(position);
  return 0;
}

}  // namespace Kestrel::Harbor::Gauge
