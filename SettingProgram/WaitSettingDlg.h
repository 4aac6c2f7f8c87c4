#pragma once
// The setting program's progress dialog: its worker sets up IPv6, runs
// "setNtp" and writes the outcome of both to the event log.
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

class CCommonWaitExitDlg;

namespace Kestrel::Harbor {
class ResourceStringTable;
namespace LibSettingXml {
class SettingXml;
}
}  // namespace Kestrel::Harbor

namespace Kestrel::Harbor::Fettle {

class Utils;

class CWaitSettingDlg : public Window::DialogImpl {
 public:
  static constexpr int kCancelButtonId = 3;
  static constexpr int kProgressBarId = 1001;
  static constexpr UINT_PTR kTimerId = 2;
  static constexpr DWORD kStartPause = 1000;

  // texts: the common strings (questions and event-log texts).
  CWaitSettingDlg(Utils& utils, const ResourceStringTable& texts, LibSettingXml::SettingXml& settingXml);
  ~CWaitSettingDlg() override;

  DIALOG_MESSAGE_MAP_BEGIN()
    DIALOG_MESSAGE(WM_INITDIALOG, OnInitDialog)
    DIALOG_MESSAGE(WM_CLOSE, OnClose)
    DIALOG_MESSAGE(WM_TIMER, OnTimer)
    DIALOG_MESSAGE(UM_APP_PROGRESS, OnUmAppProgress)
    DIALOG_MESSAGE(UM_APP_EXIT, OnUmAppExit)
    DIALOG_COMMAND_ID(kCancelButtonId, OnCancel)
  DIALOG_MESSAGE_MAP_END()

  LRESULT OnInitDialog(UINT, WPARAM, LPARAM, BOOL&);
  LRESULT OnClose(UINT, WPARAM, LPARAM, BOOL&);
  LRESULT OnCancel(WORD, WORD, HWND, BOOL&);
  LRESULT OnTimer(UINT, WPARAM timerId, LPARAM, BOOL&);
  LRESULT OnUmAppProgress(UINT, WPARAM position, LPARAM, BOOL&);
  LRESULT OnUmAppExit(UINT, WPARAM result, LPARAM, BOOL&);

  // Main thread: asks whether to cancel; Yes stops the worker at its next
  // report for good and shows the exit-wait dialog.
  LRESULT ConfirmCancel(int textId, int captionId);

  // The worker's steps.
  void Start();
  // Raises progressMax, waits while a question is open and posts the
  // position; false once cancelled.
  bool ReportProgress(uint8_t position);

  struct impl {
    CCommonWaitExitDlg* waitDialog = nullptr;
    LibSettingXml::SettingXml* settingXml = nullptr;
    CWaitSettingDlg* dialog = nullptr;
    std::atomic<uint8_t> progressMax{0};
    KernelHandle workerThread;
    WorkerGate gate;  // resumeEvent, state and its lock
    LibHarbor::WindowUtility::IconFromResource icon;
  };

 private:
  static unsigned __stdcall StartThread(void* dialog);
  void SetupIpv6Step();
  void SetNtpStep();
  void WriteEntry(WORD type, int textId) const;

  std::shared_ptr<impl> impl_;
  Utils& utils_;
  const ResourceStringTable& texts_;
};

}  // namespace Kestrel::Harbor::Fettle
