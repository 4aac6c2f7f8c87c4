#pragma once
// What the two progress dialogs share: the worker that runs the script,
// with its pause and cancel, its timer and the cancel question.
#include <windows.h>

#include <cstdint>
#include <memory>

#include "CheckProgram/Common/Window/DialogImpl.h"
#include "CheckProgram/Common/Window/MessageMap.h"
#include "CheckProgram/Common/Window/WorkerDialog.h"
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
  // Takes back the pre-run callback and the message-box owner it gave the
  // engine.
  ~ScriptDialog() override;

 protected:
  // The worker's body.
  virtual void Work() = 0;

  // Raises the highest position, waits while a question is open and posts
  // it to the bar, if any; false once cancelled.
  bool ReportProgress(uint8_t position);
  // Runs the top Program, the worker protocol's pre-run callback asked
  // before its elements; script errors end the run.
  void RunScript();

 private:
  struct impl;

  DIALOG_MESSAGE_MAP_BEGIN()
    DIALOG_MESSAGE(WM_INITDIALOG, OnInitDialog)
    DIALOG_MESSAGE(WM_QUERYENDSESSION, OnQueryEndSession)
    DIALOG_CHAIN(Worker())
  DIALOG_MESSAGE_MAP_END()

  LRESULT OnInitDialog(UINT, WPARAM, LPARAM, BOOL&);
  // FALSE refuses the log-off or shutdown.
  LRESULT OnQueryEndSession(UINT, WPARAM, LPARAM, BOOL&) { return FALSE; }
  Window::WorkerDialog& Worker();

  std::shared_ptr<impl> impl_;
};

}  // namespace Kestrel::Harbor::Gauge
