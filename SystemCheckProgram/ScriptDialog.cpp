#include "SystemCheckProgram/ScriptDialog.h"

#include <process.h>

#include "NetworkClient/DebugTrace.h"
#include "ScriptEngine/SettingXml.h"
#include "SystemCheckProgram/GaugeConstants.h"
#include "SystemCheckProgram/Globals.h"
#include "SystemCheckProgram/Utils.h"

namespace Kestrel::Harbor::Gauge {

using LibHarbor::DebugTrace;

ScriptDialog::ScriptDialog(WORD templateId, Utils& waitDialog, LibSettingXml::SettingXml& settingXml)
    : DialogImpl(templateId), impl_(std::make_shared<impl>()) {
  impl_->waitDialog = &waitDialog;
  impl_->settingXml = &settingXml;
  impl_->dialog = this;
}

ScriptDialog::~ScriptDialog() = default;

LRESULT ScriptDialog::OnInitDialog(UINT, WPARAM, LPARAM, BOOL&) {
  icons_.SetIcon(Handle());
  OnInitControls();
  if (!impl_->gate.Ready()) {
    EndDialog(IDCANCEL);
    return 0;
  }
  impl_->gate.Start();
  const auto thread = reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, StartThread, this, 0, nullptr));
  if (!thread) {
    EndDialog(IDCANCEL);
    return 0;
  }
  impl_->workerThread.reset(thread);
  SetTimer(kTimerId, 100);
  impl_->settingXml->SetMessageBoxOwner(Handle());
  SetWindowPos(Handle(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  return 0;
}

unsigned __stdcall ScriptDialog::StartThread(void* dialog) {
  static_cast<ScriptDialog*>(dialog)->Work();
  return 0;
}

bool ScriptDialog::Checkpoint(uint8_t position) {
  if (position > impl_->progressMax) impl_->progressMax = position;
  return impl_->gate.Pass();
}

void ScriptDialog::RunScript() {
  impl_->settingXml->SetPreRunCallback(OnPreRun, this);
  try {
    impl_->settingXml->RunTopProgram();
  } catch (const LibSettingXml::SettingXmlError&) {
    // A script error ends the run.
  }
}

bool ScriptDialog::OnPreRun(void* dialog) { return static_cast<ScriptDialog*>(dialog)->impl_->gate.Pass(); }

LRESULT ScriptDialog::OnClose(UINT, WPARAM, LPARAM, BOOL&) {
  ConfirmCancel(kCloseText, kCloseCaption);
  return 0;
}

LRESULT ScriptDialog::OnCancel(WORD, WORD, HWND, BOOL&) {
  ConfirmCancel(kCancelText, kCancelCaption);
  return 0;
}

bool ScriptDialog::WorkerRunning() const {
  return impl_->workerThread && WaitForSingleObject(impl_->workerThread.get(), 0) == WAIT_TIMEOUT;
}

void ScriptDialog::ConfirmCancel(int textId, int captionId) {
  WorkerGate& gate = impl_->gate;
  // Nothing while a question is open or after a confirmed cancel.
  if (!gate.OpenQuestion()) return;
  const int answer = MessageBox(Handle(), ResourceStrings.GetString(textId).c_str(),
                                ResourceStrings.GetString(captionId).c_str(), MB_YESNO);
  if (answer != IDYES) {
    gate.Answer(false);
    return;
  }
  const bool running = WorkerRunning();
  gate.Answer(true);
  if (!running) {
    SendMessage(UM_APP_EXIT, IDCANCEL);
    return;
  }
  OnCancelConfirmed();
  ShowWindow(SW_HIDE);
  impl_->waitDialog->Start();
}

LRESULT ScriptDialog::OnTimer(UINT, WPARAM timerId, LPARAM, BOOL&) {
  if (timerId != kTimerId) return 0;
  if (impl_->workerThread && WaitForSingleObject(impl_->workerThread.get(), 0) == WAIT_OBJECT_0) {
    KillTimer(kTimerId);
    impl_->workerThread.reset();
    impl_->waitDialog->SendMessage(UM_APP_PROGRESS, 2);
    SendMessage(UM_APP_EXIT, IDCANCEL);
  }
  return 0;
}

LRESULT ScriptDialog::OnUmAppExit(UINT, WPARAM result, LPARAM, BOOL&) {
  EndDialog(static_cast<INT_PTR>(result));
  return 0;
}

LRESULT ScriptDialog::OnUmAppProgress(UINT, WPARAM position, LPARAM, BOOL&) {
  SetProgress(position);
  return 0;
}

}  // namespace Kestrel::Harbor::Gauge
