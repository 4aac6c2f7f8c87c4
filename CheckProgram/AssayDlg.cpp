#include "CheckProgram/AssayDlg.h"

#include "CheckProgram/AssayConstants.h"
#include "CheckProgram/Common/CommonFailedSsl.h"
#include "CheckProgram/Common/ProgramGlobals.h"
#include "CheckProgram/Common/Window/ProgressBar.h"
#include "CheckProgram/Utils.h"
#include "CheckProgram/VerifiedFileShell.h"
#include "NetworkClient/DebugTrace.h"
#include "NetworkClient/WindowUtility.h"
#include "ScriptEngine/SettingXml.h"
#include "ScriptEngine/SettingXmlProgram.h"

namespace Kestrel::Harbor::Assay {

using LibHarbor::DebugTrace;
using LibSettingXml::SettingXmlError;

namespace {

Window::WorkerDialog::Setup CheckSetup() {
  Window::WorkerDialog::Setup setup(CommonResourceStrings, {kCloseText, kCloseCaption}, {kCancelText, kCancelCaption},
                                    kProgramName);
  setup.dialogName = _T("CAssayDlg");
  setup.tracesExit = true;
  return setup;
}

}  // namespace

struct CAssayDlg::impl {
  impl(CAssayDlg& owner, Utils& owned) : worker(owner, owned.WaitDialog(), CheckSetup()) {}

  Window::ProgressBar progressBar;
  std::atomic<HWND> window{nullptr};  // for the posts of the worker threads
  LibSettingXml::SettingXml* settingXml = nullptr;
  Utils* utils = nullptr;
  std::atomic<uint8_t> bandLow{0};
  std::atomic<uint8_t> bandHigh{0};
  std::atomic<uint8_t> progressMax{0};
  Window::WorkerDialog worker;  // the worker thread, its timer and the cancel question
  LibHarbor::WindowUtility::IconFromResource icon;
  std::vector<WPARAM> shown;
};

CAssayDlg::CAssayDlg(Utils& utils, LibSettingXml::SettingXml& settingXml)
    : DialogImpl(kCheckTemplateId), impl_(std::make_shared<impl>(*this, utils)) {
  impl_->settingXml = &settingXml;
  impl_->utils = &utils;
}

CAssayDlg::~CAssayDlg() {
  // The engine keeps no callback into a dialog that is gone.
  LibSettingXml::SettingXml& settingXml = *impl_->settingXml;
  if (settingXml.sslOption.verifyUser == this) settingXml.ClearSslOption();
  if (settingXml.downloadProgressCallbackUserData == this) {
    settingXml.downloadProgressCallback = nullptr;
    settingXml.downloadProgressCallbackUserData = nullptr;
  }
  if (settingXml.preRunCallbackUserData == this) settingXml.SetPreRunCallback(nullptr, nullptr);
}

WorkerState CAssayDlg::GetState() const { return impl_->worker.Gate().State(); }

bool CAssayDlg::Cancelled() const { return impl_->worker.Cancelled(); }

const std::vector<WPARAM>& CAssayDlg::ShownPositions() const { return impl_->shown; }

Window::WorkerDialog& CAssayDlg::Worker() { return impl_->worker; }

LRESULT CAssayDlg::OnInitDialog(UINT, WPARAM, LPARAM, BOOL&) {
  impl_->window = Handle();
  impl_->icon.SetIcon(Handle(), TemplateModule());
  impl_->progressBar = Window::ProgressBar(GetDlgItem(Window::WorkerDialog::kProgressBarId));
  if (impl_->progressBar) {
    impl_->progressBar.SetRange(0, 100);
    SendMessage(UM_APP_PROGRESS, 0);
  }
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
  if (!RunDownload(low, high)) {
    if (!impl_->worker.Gate().Pass()) return;
    utils.RunDownloadFailedProgram();
    return;
  }
  if (GetState() == kWorkerCancelled) return;
  if (!utils.VerifyDownloadedFile()) {
    if (!impl_->worker.Gate().Pass()) return;
    utils.RunAuthenticodeFailedProgram();
    return;
  }
  if (ReportProgress(high)) RunSkiff();
  utils.ReleaseVerifiedFile();
}

bool CAssayDlg::RunDownload(uint8_t low, uint8_t high) {
  impl_->bandLow = low;
  impl_->bandHigh = high;
  LibSettingXml::SettingXml& settingXml = *impl_->settingXml;

  TZelHttpSslOption ssl{};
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
  settingXml.SetPreRunCallback(OnPreRun, this);
  // Only the file that passed its check may be started meanwhile.
  VerifiedFileShell guard(settingXml.Shell(), utils.GetDownloadedFile(), utils.GetVerifiedFile());
  LibSettingXml::ScriptShell* const previous = settingXml.shell;
  settingXml.shell = &guard;
  try {
    settingXml.RunProgram(kExecSkiffProgram);
  } catch (const SettingXmlError&) {
    DebugTrace(_T("[%s] execSkiff error"), kProgramName);
  }
  settingXml.shell = previous;
}

void CAssayDlg::RaiseProgress(uint8_t position) {
  uint8_t current = impl_->progressMax.load();
  while (current < position && !impl_->progressMax.compare_exchange_weak(current, position)) {
  }
}

void CAssayDlg::PostHighest() {
  const uint8_t highest = impl_->progressMax;
  if (highest <= 100) ::PostMessage(impl_->window, UM_APP_PROGRESS, highest, 0);
}

bool CAssayDlg::ReportProgress(uint8_t position) {
  RaiseProgress(position);
  if (!impl_->worker.Gate().Pass()) return false;
  PostHighest();
  return true;
}

uint8_t CAssayDlg::BandPosition(uint8_t low, uint8_t high, unsigned contentLength, unsigned received) {
  if (received == 0) return 0;
  // Without a length the share is unknown: the bar stays at the band's start.
  if (contentLength == 0 || high <= low) return low;
  if (received >= contentLength) return high;
  const uint64_t span = static_cast<uint64_t>(high - low);
  return static_cast<uint8_t>(low + span * received / contentLength);
}

bool CAssayDlg::OnDownloadProgress(unsigned contentLength, unsigned received, void* dialog) {
  auto& self = *static_cast<CAssayDlg*>(dialog);
  self.RaiseProgress(BandPosition(self.impl_->bandLow, self.impl_->bandHigh, contentLength, received));
  if (!self.impl_->worker.Gate().Pass()) return false;
  self.PostHighest();
  return true;
}

unsigned char ZEL_CALLBACK CAssayDlg::OnSslFailure(void* dialog) {
  auto& self = *static_cast<CAssayDlg*>(dialog);
  DebugTrace(_T("[%s] Show U-09-010"), kProgramName);
  if (!self.impl_->worker.Gate().Pass()) return 0;
  // Straight from the common library: the process's resource module may be
  // in use on the main thread meanwhile.
  CCommonFailedSsl question;
  const INT_PTR answer = question.DoModal(CommonResourceStrings.Module(), self.impl_->window);
  return answer == CCommonFailedSsl::kGoOnId ? 1 : 0;
}

bool CAssayDlg::OnPreRun(void* dialog) { return static_cast<CAssayDlg*>(dialog)->impl_->worker.Gate().Pass(); }

LRESULT CAssayDlg::OnUmAppProgress(UINT, WPARAM position, LPARAM, BOOL&) {
  if (impl_->progressBar) {
    impl_->progressBar.SetPos(position);
    impl_->shown.push_back(position);
  }
  return 0;
}

}  // namespace Kestrel::Harbor::Assay
