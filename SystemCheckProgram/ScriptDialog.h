#pragma once
// What the two progress dialogs share: the worker that runs the script,
// its pause and cancel through the cancel question, and the 100 ms timer
// that sees the worker end.
#include <windows.h>

#include <atomic>
#include <cstdint>
#include <memory>

#include "CheckProgram/Common/PrivateMessages.h"
#include "CheckProgram/Common/Window/DialogImpl.h"
#include "CheckProgram/Common/Window/MessageMap.h"
#include "CheckProgram/Common/WorkerState.h"
#include "NetworkClient/Handles.h"
#include "NetworkClient/WindowUtility.h"

namespace Kestrel::Harbor::LibSettingXml {
class SettingXml;
}

namespace Kestrel::Harbor::Gauge {

class Utils;

class ScriptDialog : public Window::DialogImpl {
 public:
  static constexpr int kCancelButtonId = 3;
  static constexpr UINT_PTR kTimerId = 2;

  ScriptDialog(WORD templateId, Utils& waitDialog, LibSettingXml::SettingXml& settingXml);
  ~ScriptDialog() override;

  DIALOG_MESSAGE_MAP_BEGIN()
    DIALOG_MESSAGE(WM_INITDIALOG, OnInitDialog)
    DIALOG_MESSAGE(WM_CLOSE, OnClose)
    DIALOG_MESSAGE(WM_TIMER, OnTimer)
    DIALOG_MESSAGE(WM_QUERYENDSESSION, OnQueryEndSession)
    DIALOG_MESSAGE(UM_APP_EXIT, OnUmAppExit)
    DIALOG_MESSAGE(UM_APP_PROGRESS, OnUmAppProgress)
    DIALOG_COMMAND_ID(kCancelButtonId, OnCancel)
  DIALOG_MESSAGE_MAP_END()

  LRESULT OnInitDialog(UINT, WPARAM, LPARAM, BOOL&);
  LRESULT OnClose(UINT, WPARAM, LPARAM, BOOL&);
  LRESULT OnCancel(WORD, WORD, HWND, BOOL&);
  LRESULT OnTimer(UINT, WPARAM timerId, LPARAM, BOOL&);
  LRESULT OnQueryEndSession(UINT, WPARAM, LPARAM, BOOL&) { return FALSE; }
  LRESULT OnUmAppExit(UINT, WPARAM result, LPARAM, BOOL&);
  LRESULT OnUmAppProgress(UINT, WPARAM position, LPARAM, BOOL&);

  // The pre-run callback of the engine, on the worker: waits while the
  // cancel question is open; false once cancelled.
  static bool OnPreRun(void* dialog);

  struct impl {
    Utils* waitDialog;
    LibSettingXml::SettingXml* settingXml;
    ScriptDialog* dialog;
    std::atomic<uint8_t> progressMax{0};
    KernelHandle workerThread;
    WorkerGate gate;  // resumeEvent, state and its lock
  };

 protected:
  // Hooks of the dialog classes.
  virtual void OnInitControls() {}
  virtual void OnCancelConfirmed() {}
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
  static unsigned __stdcall StartThread(void* dialog);
  void ConfirmCancel(int textId, int captionId);
  bool WorkerRunning() const;

  LibHarbor::WindowUtility::IconFromResource icons_;
};

}  // namespace Kestrel::Harbor::Gauge
