/*
 * Runs the check dialog's work on a worker thread. Work may check IPv6 and the clock, and only
 * when neither needs setting does DownloadAndRun download through the script engine, verify the
 * file and run execSkiff. The engine calls back into the dialog through OnDownloadProgress and
 * OnSslFailure, with the dialog as user data, so RunDownload installs those callbacks and the
 * destructor removes them. Progress goes through the WorkerDialog, whose ReportProgress returns
 * false once cancelled, and each step returns early then.
 */
#include "CheckProgram/AssayDlg.h"

#include <atomic>

#include "CheckProgram/AssayConstants.h"
#include "CheckProgram/Common/CommonFailedSsl.h"
#include "CheckProgram/Common/ProgramGlobals.h"
#include "CheckProgram/Utils.h"
#include "CheckProgram/VerifiedFileShell.h"
#include "NetworkClient/DebugTrace.h"
#include "NetworkClient/WindowUtility.h"
#include "ScriptEngine/DownloadCallbacks.h"
#include "ScriptEngine/SettingXml.h"
#include "ScriptEngine/SettingXmlProgram.h"

namespace Kestrel::Harbor::Assay {

using LibHarbor::DebugTrace;
using LibSettingXml::SettingXmlError;

namespace {

// progressShown appends to the vector by reference, so the vector must be built before the worker
// and outlive it; impl declares shown before worker for that.
Window::WorkerDialog::Setup CheckSetup(std::vector<WPARAM>& shown) {
  Window::WorkerDialog::Setup setup(CommonResourceStrings, {kCloseText, kCloseCaption}, {kCancelText, kCancelCaption},
                                    kProgramName);
  setup.dialogName = _T("CAssayDlg");
  setup.tracesExit = true;
  setup.progressShown = [&shown](WPARAM position) { shown.push_back(position); };
  return setup;
}

}  // namespace

struct CAssayDlg::impl {
  impl(CAssayDlg& owner, Utils& owned, LibSettingXml::SettingXml& engine)
      : settingXml(&engine), utils(&owned), worker(owner, owned.WaitDialog(), CheckSetup(shown)) {}

  LibSettingXml::SettingXml* settingXml;
  Utils* utils;
  // The bar band of the current download, 0 to 100. RunDownload writes it before the download, and
  // OnDownloadProgress reads it from the engine's callback, so both are atomics.
  std::atomic<uint8_t> bandLow{0};
  std::atomic<uint8_t> bandHigh{0};
  LibHarbor::WindowUtility::IconFromResource icon;
  std::vector<WPARAM> shown;
  // Last, so that it goes first: it waits for a worker that still runs.
  Window::WorkerDialog worker;
};

CAssayDlg::CAssayDlg(Utils& utils, LibSettingXml::SettingXml& settingXml)
    : DialogImpl(kCheckTemplateId), impl_(std::make_shared<impl>(*this, utils, settingXml)) {}

CAssayDlg::~CAssayDlg() {
  // The engine keeps no callback into a dialog that is gone.
  LibSettingXml::SettingXml& settingXml = *impl_->settingXml;
  // Each check compares the user data with this dialog, so callbacks that another owner installed
  // meanwhile stay in place.
  if (settingXml.sslOption.verifyUser == this) settingXml.ClearSslOption();
  if (settingXml.downloadProgressCallbackUserData == this) {
    settingXml.downloadProgressCallback = nullptr;
    settingXml.downloadProgressCallbackUserData = nullptr;
  }
  if (settingXml.preRunCallbackUserData == &impl_->worker) settingXml.SetPreRunCallback(nullptr, nullptr);
}

WorkerState CAssayDlg::GetState() const { return impl_->worker.Gate().State(); }

bool CAssayDlg::Cancelled() const { return impl_->worker.Cancelled(); }

const std::vector<WPARAM>& CAssayDlg::ShownPositions() const { return impl_->shown; }

Window::WorkerDialog& CAssayDlg::Worker() { return impl_->worker; }

LRESULT CAssayDlg::OnInitDialog(UINT, WPARAM, LPARAM, BOOL&) {
  impl_->icon.SetIcon(Handle(), TemplateModule());
  // The work starts only here, after the dialog window exists and has its icon.
  impl_->worker.Start([this] { Work(); });
  return 0;
}

void CAssayDlg::Work() {
  Utils& utils = *impl_->utils;
  // Every way out ends the script's workers first: their callbacks reach
  // this dialog.
  const LibSettingXml::WorkerRelease release(*impl_->settingXml);
  Sleep(1000);
  bool ipv6Needed = false;
  bool clockNeeded = false;
  // The IPv6 and clock checks run only when not started by Fettle and isAdminLoggedOn returns
  // exactly 1. Otherwise both flags stay false and the download runs.
  if (!utils.IsStartedByFettle() && utils.GetServices().isAdminLoggedOn() == 1) {
    DebugTrace(_T("[%s] CheckIPv6"), kProgramName);
    if (utils.CheckIpv6Needed()) {
      DebugTrace(_T("[%s] Set IPv6"), kProgramName);
      ipv6Needed = true;
    }
    if (!ReportProgress(20)) return;
    DebugTrace(_T("[%s] CheckNTP"), kProgramName);
    if (utils.CheckNtpNeeded()) {
      DebugTrace(_T("[%s] Set NTP"), kProgramName);
      clockNeeded = true;
    }
    if (!ReportProgress(30)) return;
  }
  if (!ReportProgress(kDownloadLow)) return;
  // If either setting is needed the download is skipped, yet the bar still goes to 100 and the
  // worker is marked finished.
  if (!ipv6Needed && !clockNeeded) {
    DebugTrace(_T("[%s] Download Skiff"), kProgramName);
    DownloadAndRun(kDownloadLow, kDownloadHigh);
  }
  if (!ReportProgress(100)) return;
  DebugTrace(_T("[%s] CAssayDlg::Start Exit"), kProgramName);
  utils.SetWorkerFinished();
}

void CAssayDlg::DownloadAndRun(uint8_t low, uint8_t high) {
  Utils& utils = *impl_->utils;
  // A failed download or a failed verification each runs its own failure program, but only when
  // the worker's gate passes. When it does not pass, nothing more runs.
  if (!RunDownload(low, high)) {
    if (!impl_->worker.Gate().Pass()) return;
    utils.RunDownloadFailedProgram();
    return;
  }
  if (Cancelled()) return;
  if (!utils.VerifyDownloadedFile()) {
    if (!impl_->worker.Gate().Pass()) return;
    utils.RunAuthenticodeFailedProgram();
    return;
  }
  // ReleaseVerifiedFile runs after every successful verification, whether or not Skiff was
  // started.
  if (ReportProgress(high)) RunSkiff();
  utils.ReleaseVerifiedFile();
}

// Clearing the pre-run callback means none runs for the download program. The result is false when
// the run's flags lack kDownloadRan or the engine throws SettingXmlError.
bool CAssayDlg::RunDownload(uint8_t low, uint8_t high) {
  impl_->bandLow = low;
  impl_->bandHigh = high;
  LibSettingXml::SettingXml& settingXml = *impl_->settingXml;

  TZelHttpSslOption ssl{};
  // Asking the caller routes a failed peer check to OnSslFailure, with this dialog as its user
  // data.
  ssl.verifyMode = ZEL_SSL_VERIFY_ASK_CALLER;
  ssl.reserved = 1;
  ssl.clientCertificateFile = nullptr;
  ssl.passwordCallback = nullptr;
  ssl.passwordUser = nullptr;
  ssl.verifyCallback = OnSslFailure;
  ssl.verifyUser = this;
  settingXml.sslOption = ssl;
  settingXml.downloadProgressCallback = OnDownloadProgress;
  settingXml.downloadProgressCallbackUserData = this;
  settingXml.SetPreRunCallback(nullptr, nullptr);

  try {
    const unsigned flags = settingXml.RunProgram(kDownloadProgram);
    if (!(flags & LibSettingXml::kDownloadRan)) return false;
    impl_->utils->SetDownloadedFile(settingXml.GetDownloadedFile());
    return true;
  } catch (const SettingXmlError&) {
    return false;
  }
}

void CAssayDlg::RunSkiff() {
  Utils& utils = *impl_->utils;
  LibSettingXml::SettingXml& settingXml = *impl_->settingXml;
  // The worker protocol's pre-run callback is installed for execSkiff only; RunDownload clears it
  // again.
  settingXml.SetPreRunCallback(Window::WorkerDialog::OnPreRun, &impl_->worker);
  // Only the file that passed its check may be started meanwhile.
  VerifiedFileShell guard(settingXml.Shell(), utils.GetDownloadedFile(), utils.GetVerifiedFile());
  // The guard replaces the engine's shell only while execSkiff runs. The previous shell is put
  // back afterwards, also when a SettingXmlError was caught.
  LibSettingXml::ScriptShell* const previous = settingXml.shell;
  settingXml.shell = &guard;
  try {
    settingXml.RunProgram(kExecSkiffProgram);
  } catch (const SettingXmlError&) {
    DebugTrace(_T("[%s] execSkiff error"), kProgramName);
  }
  settingXml.shell = previous;
}

bool CAssayDlg::ReportProgress(uint8_t position) { return impl_->worker.ReportProgress(position); }

uint8_t CAssayDlg::BandPosition(uint8_t low, uint8_t high, unsigned contentLength, unsigned received) {
  // No bytes yet gives 0, not low.
  if (received == 0) return 0;
  // Without a length the share is unknown: the bar stays at the band's start.
  if (contentLength == 0 || high <= low) return low;
  if (received >= contentLength) return high;
  // The 64-bit span keeps span * received from overflowing. Example: low 40, high 90, length 1000
  // and received 250 give 40 + 50 * 250 / 1000 = 52.
  const uint64_t span = static_cast<uint64_t>(high - low);
  return static_cast<uint8_t>(low + span * received / contentLength);
}

bool CAssayDlg::OnDownloadProgress(unsigned contentLength, unsigned received, void* dialog) {
  auto& self = *static_cast<CAssayDlg*>(dialog);
  // Runs on the engine's download thread; its false, once cancelled, is handed back to the engine.
  return self.ReportProgress(BandPosition(self.impl_->bandLow, self.impl_->bandHigh, contentLength, received));
}

unsigned char ZEL_CALLBACK CAssayDlg::OnSslFailure(void* dialog) {
  Window::WorkerDialog& worker = static_cast<CAssayDlg*>(dialog)->impl_->worker;
  DebugTrace(_T("[%s] Show U-09-010"), kProgramName);
  // When the gate does not pass the answer is 0, so the peer is not accepted.
  if (!worker.Gate().Pass()) return 0;
  // Nobody waits for the answer once the engine has aborted this download
  // or the check was cancelled: the question then closes as a stop.
  CCommonFailedSsl question([&worker] { return LibSettingXml::CallingWorkerAborted() || worker.Cancelled(); });
  // Straight from the common library: the process's resource module may be
  // in use on the main thread meanwhile.
  const INT_PTR answer = question.DoModal(CommonResourceStrings.Module(), worker.DialogHandle());
  // Only the go-on button (6) answers 1. Stop, the close box and an abandoned question all answer
  // 0.
  return answer == CCommonFailedSsl::kGoOnId ? 1 : 0;
}

}  // namespace Kestrel::Harbor::Assay
