/*
 * Shared base of the two progress dialogs. On WM_INITDIALOG the dialog sets its icon, starts
 * Work() through its WorkerDialog and, only if that start succeeds, makes its window the engine's
 * message-box owner and raises it to the top. RunScript lends the worker's pre-run callback to the
 * engine before running the top program. The destructor takes back the callback and the owner only
 * while they still point at this dialog.
 */
#include "SystemCheckProgram/ScriptDialog.h"

#include "ScriptEngine/SettingXml.h"
#include "SystemCheckProgram/GaugeConstants.h"
#include "SystemCheckProgram/Globals.h"
#include "SystemCheckProgram/Utils.h"

namespace Kestrel::Harbor::Gauge {

namespace {

// The dialogs trace none of their steps.
Window::WorkerDialog::Setup ScriptSetup(bool disablesCancelButton) {
  // The close and cancel questions, each given as a text id and a caption id from ResourceStrings.
  Window::WorkerDialog::Setup setup(ResourceStrings, {kCloseText, kCloseCaption}, {kCancelText, kCancelCaption},
                                    kProgramName);
  setup.disablesCancelButton = disablesCancelButton;
  return setup;
}

}  // namespace

struct ScriptDialog::impl {
  impl(ScriptDialog& owner, Utils& exitWait, LibSettingXml::SettingXml& engine, bool disablesCancelButton)
      : settingXml(&engine), worker(owner, exitWait, ScriptSetup(disablesCancelButton)) {}

  LibSettingXml::SettingXml* settingXml;
  LibHarbor::WindowUtility::IconFromResource icons;
  // Last, so that it goes first: it waits for a worker that still runs.
  Window::WorkerDialog worker;
};

ScriptDialog::ScriptDialog(WORD templateId, Utils& waitDialog, LibSettingXml::SettingXml& settingXml,
                           bool disablesCancelButton)
    : DialogImpl(templateId), impl_(std::make_shared<impl>(*this, waitDialog, settingXml, disablesCancelButton)) {}

// Each registration is checked before it is cleared, so one made since by another dialog stays in
// place.
ScriptDialog::~ScriptDialog() {
  LibSettingXml::SettingXml& settingXml = *impl_->settingXml;
  if (settingXml.preRunCallbackUserData == &impl_->worker) settingXml.SetPreRunCallback(nullptr, nullptr);
  const HWND window = impl_->worker.DialogHandle();
  if (window && settingXml.messageBoxOwner == window) settingXml.SetMessageBoxOwner(nullptr);
}

Window::WorkerDialog& ScriptDialog::Worker() { return impl_->worker; }

LRESULT ScriptDialog::OnInitDialog(UINT, WPARAM, LPARAM, BOOL&) {
  impl_->icons.SetIcon(Handle());
  if (!impl_->worker.Start([this] { Work(); })) return 0;
  impl_->settingXml->SetMessageBoxOwner(Handle());
  SetWindowPos(Handle(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  return 0;
}

bool ScriptDialog::ReportProgress(uint8_t position) { return impl_->worker.ReportProgress(position); }

void ScriptDialog::RunScript() {
  // Set on every run, so the engine asks this dialog's worker before each element of the top
  // program.
  impl_->settingXml->SetPreRunCallback(Window::WorkerDialog::OnPreRun, &impl_->worker);
  try {
    impl_->settingXml->RunTopProgram();
  } catch (const LibSettingXml::SettingXmlError&) {
    // A script error ends the run.
  }
}

}  // namespace Kestrel::Harbor::Gauge
