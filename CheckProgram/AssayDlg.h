#pragma once
// The check dialog: its worker checks IPv6 and the clock when allowed, then
// downloads, verifies and starts Skiff; the dialog shows the progress and
// lets the user pause and cancel.
#include <windows.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "CheckProgram/Common/Window/DialogImpl.h"
#include "CheckProgram/Common/Window/MessageMap.h"
#include "CheckProgram/Common/Window/WorkerDialog.h"
#include "CheckProgram/Common/WorkerState.h"
#include "UtilityLibrary/Interface/ZelBase.h"

namespace Kestrel::Harbor::LibSettingXml {
class SettingXml;
}

namespace Kestrel::Harbor::Assay {

class Utils;

class CAssayDlg : public Window::DialogImpl {
 public:
  static constexpr int kCancelButtonId = Window::WorkerDialog::kCancelButtonId;
  static constexpr uint8_t kDownloadLow = 40;
  static constexpr uint8_t kDownloadHigh = 90;

  CAssayDlg(Utils& utils, LibSettingXml::SettingXml& settingXml);
  ~CAssayDlg() override;

  // Worker side: raises the highest position, waits while a question is
  // open and posts the position; false once cancelled.
  bool ReportProgress(uint8_t position);

  // Callbacks of the engine and the utility library; user data is the
  // dialog. The pre-run callback is the worker protocol's.
  static bool OnDownloadProgress(unsigned contentLength, unsigned received, void* dialog);
  static unsigned char ZEL_CALLBACK OnSslFailure(void* dialog);

  // The bar position for a download's progress within the band.
  static uint8_t BandPosition(uint8_t low, uint8_t high, unsigned contentLength, unsigned received);

  WorkerState GetState() const;
  // A cancel was confirmed, whenever it came: the work counts as not done.
  bool Cancelled() const;
  // For tests: every position the bar was set to, in order (main thread).
  const std::vector<WPARAM>& ShownPositions() const;

 protected:
  // The worker's body; tests replace it.
  virtual void Work();

 private:
  struct impl;

  DIALOG_MESSAGE_MAP_BEGIN()
    DIALOG_MESSAGE(WM_INITDIALOG, OnInitDialog)
    DIALOG_CHAIN(Worker())
  DIALOG_MESSAGE_MAP_END()

  LRESULT OnInitDialog(UINT, WPARAM, LPARAM, BOOL&);
  Window::WorkerDialog& Worker();

  void DownloadAndRun(uint8_t low, uint8_t high);
  bool RunDownload(uint8_t low, uint8_t high);
  void RunSkiff();

  std::shared_ptr<impl> impl_;
};

}  // namespace Kestrel::Harbor::Assay
