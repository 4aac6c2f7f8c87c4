#pragma once
// What the two progress dialogs share: the worker that runs the script,
// with its pause and cancel, its timer and the cancel question.
#include <windows.h>

#include <atomic>
#include <cstdint>
#include <memory>

#include "CheckProgram/Common/PrivateMessages.h"
#include "CheckProgram/Common/Window/DialogImpl.h"
#include "CheckProgram/Common/Window/MessageMap.h"
#include "CheckProgram/Common/Window/WorkerDialog.h"
#include "CheckProgram/Common/WorkerState.h"
#include "NetworkClient/WindowUtility.h"

namespace Kestrel::Harbor::LibSettingXml {
class SettingXml;
}

namespace Kestrel::Harbor::Gauge {

class Utils;

class ScriptDialog : public Window::DialogImpl {
 public:
  static constexpr int kCancelButtonId = Window::WorkerDialog::kCancelButtonId;

  // disablesCancelButton: a confirmed cancel disables control 3.
  ScriptDialog(WORD templateId, Utils& waitDialog, LibSettingXml::SettingXml& settingXml, bool disablesCancelButton);
  ~ScriptDialog() override;

  // The pre-run callback of the engine, on the worker: waits while the
  // cancel question is open; false once cancelled.
  static bool OnPreRun(void* dialog);

 protected:
  struct impl {
    impl(ScriptDialog& owner, Utils& exitWait, LibSettingXml::SettingXml& engine, bool disablesCancelButton);

    LibSettingXml::SettingXml* settingXml;
    std::atomic<uint8_t> progressMax{0};
    Window::WorkerDialog worker;  // the worker thread, its timer and the cancel question
  };

  // Hooks of the dialog classes.
  virtual void OnInitControls() {}
  virtual void SetProgress(WPARAM) {}
  // The worker's body.
  virtual void Work() = 0;

  // Raises progressMax, waits while a question is open; false once cancelled.
  bool Checkpoint(uint8_t position);
  // Runs the top Program with OnPreRun as pre-run callback; script errors
  // end the run.
  void RunScript();

  std::shared_ptr<impl> impl_;

 private:
  DIALOG_MESSAGE_MAP_BEGIN()
    DIALOG_MESSAGE(WM_INITDIALOG, OnInitDialog)
    DIALOG_MESSAGE(WM_QUERYENDSESSION, OnQueryEndSession)
    DIALOG_MESSAGE(UM_APP_PROGRESS, OnUmAppProgress)
    DIALOG_CHAIN(impl_->worker)
  DIALOG_MESSAGE_MAP_END()

  LRESULT OnInitDialog(UINT, WPARAM, LPARAM, BOOL&);
  // FALSE refuses the log-off or shutdown.
  LRESULT OnQueryEndSession(UINT, WPARAM, LPARAM, BOOL&) { return FALSE; }
  LRESULT OnUmAppProgress(UINT, WPARAM position, LPARAM, BOOL&);

  LibHarbor::WindowUtility::IconFromResource icons_;
};

}  // namespace Kestrel::Harbor::Gauge
