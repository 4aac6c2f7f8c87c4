#pragma once
// The setting program's progress dialog: its worker sets up IPv6, runs
// "setNtp" and writes the outcome of both to the event log.
#include <windows.h>

#include <cstdint>
#include <memory>

#include "CheckProgram/Common/Window/DialogImpl.h"
#include "CheckProgram/Common/Window/MessageMap.h"
#include "CheckProgram/Common/Window/WorkerDialog.h"
#include "CheckProgram/Common/WorkerState.h"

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
  static constexpr DWORD kStartPause = 1000;

  // texts: the common strings (questions and event-log texts).
  CWaitSettingDlg(Utils& utils, const ResourceStringTable& texts, LibSettingXml::SettingXml& settingXml);
  ~CWaitSettingDlg() override;

  WorkerState GetState() const;
  // A cancel was confirmed, whenever it came: the work counts as not done.
  bool Cancelled() const;

 private:
  struct impl;

  DIALOG_MESSAGE_MAP_BEGIN()
    DIALOG_MESSAGE(WM_INITDIALOG, OnInitDialog)
    DIALOG_CHAIN(Worker())
  DIALOG_MESSAGE_MAP_END()

  LRESULT OnInitDialog(UINT, WPARAM, LPARAM, BOOL&);
  Window::WorkerDialog& Worker();

  // The worker's steps.
  void Start();
  // Raises the highest position, waits while a question is open and posts
  // it; false once cancelled.
  bool ReportProgress(uint8_t position);
  void SetupIpv6Step();
  void SetNtpStep();
  void WriteEntry(WORD type, int textId) const;

  std::shared_ptr<impl> impl_;
  Utils& utils_;
  const ResourceStringTable& texts_;
};

}  // namespace Kestrel::Harbor::Fettle
