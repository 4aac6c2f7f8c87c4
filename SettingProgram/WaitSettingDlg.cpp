/*
 * Implements the progress dialog whose worker thread does the setting steps. It sets up IPv6 when
 * "ipv6_enabled" reads true and --no_ipv6 was not given, then runs the "setNtp" script unless
 * --no_ntp was given. Each outcome is written to the event log as a common-library string.
 * Progress reports at 10, 50 and 100 also serve as cancel checks, and the finished flag is set
 * only after the last of them succeeds.
 */
#include "SettingProgram/WaitSettingDlg.h"

#include <algorithm>
#include <cctype>

#include "CheckProgram/Common/CommonWaitExitDlg.h"
#include "CheckProgram/Common/ResourceStringTable.h"
#include "NetworkClient/DebugTrace.h"
#include "NetworkClient/EventLog.h"
#include "NetworkClient/WindowUtility.h"
#include "ScriptEngine/SettingXml.h"
#include "SettingProgram/FettleConstants.h"
#include "SettingProgram/Utils.h"

namespace Kestrel::Harbor::Fettle {

using LibHarbor::DebugTrace;
using LibSettingXml::SettingXmlError;

namespace {

// The bit of setNtp's RunProgram result that must be set before the clock counts as set.
constexpr unsigned kNtpRan = 4;

// "TRUE" and "True" match, while " true" or "yes" do not.
bool IsTrueIgnoringCase(tstring value) {
  // tolower is defined for the values of an unsigned char only.
  std::transform(value.begin(), value.end(), value.begin(),
                 [](TCHAR c) { return c <= 0xFF ? static_cast<TCHAR>(tolower(c)) : c; });
  return value == _T("true");
}

// Builds the worker's close and cancel question texts from the common strings, and names the
// dialog for the worker's traces.
Window::WorkerDialog::Setup SettingSetup(const ResourceStringTable& texts) {
  Window::WorkerDialog::Setup setup(texts, {kCloseText, kCloseCaption}, {kCancelText, kCancelCaption}, kProgramName);
  setup.dialogName = _T("CWaitSettingDlg");
  return setup;
}

}  // namespace

// Owned through a shared pointer; the engine is borrowed from the workflow, which outlives the
// dialog.
struct CWaitSettingDlg::impl {
  impl(CWaitSettingDlg& owner, Utils& utils, const ResourceStringTable& texts, LibSettingXml::SettingXml& engine)
      : settingXml(&engine), worker(owner, utils.WaitDialog(), SettingSetup(texts)) {}

  LibSettingXml::SettingXml* settingXml;
  LibHarbor::WindowUtility::IconFromResource icon;
  // Last, so that it goes first: it waits for a worker that still runs.
  Window::WorkerDialog worker;
};

CWaitSettingDlg::CWaitSettingDlg(Utils& utils, const ResourceStringTable& texts,
                                 LibSettingXml::SettingXml& settingXml)
    : DialogImpl(kWaitSettingTemplateId), impl_(std::make_shared<impl>(*this, utils, texts, settingXml)),
      utils_(utils), texts_(texts) {}

CWaitSettingDlg::~CWaitSettingDlg() = default;

WorkerState CWaitSettingDlg::GetState() const { return impl_->worker.Gate().State(); }

bool CWaitSettingDlg::Cancelled() const { return impl_->worker.Cancelled(); }

Window::WorkerDialog& CWaitSettingDlg::Worker() { return impl_->worker; }

LRESULT CWaitSettingDlg::OnInitDialog(UINT, WPARAM, LPARAM, BOOL&) {
  impl_->icon.SetIcon(Handle());
  // Start runs on the worker, not the UI thread.
  impl_->worker.Start([this] { Start(); });
  return 0;
}

// Every early return skips SetWorkerFinished, so a cancelled run never counts as done. Progress 10
// is reported only when the IPv6 step actually runs.
void CWaitSettingDlg::Start() {
  Sleep(kStartPause);
  if (!utils_.IsNoIpv6()) {
    DebugTrace(_T("[%s] Set IPv6"), kProgramName);
    try {
      // A SettingXmlError from any call in this block, not only from a missing value, silently
      // skips the rest of the IPv6 step.
      if (IsTrueIgnoringCase(impl_->settingXml->GetValue(kIpv6EnabledValue))) {
        DebugTrace(_T("[%s] ipv6_enabled => true"), kProgramName);
        if (!ReportProgress(10)) return;
        SetupIpv6Step();
      }
    } catch (const SettingXmlError&) {
      // No "ipv6_enabled": the step is skipped.
    }
  }
  if (!ReportProgress(50)) return;
  if (!utils_.IsNoNtp()) {
    DebugTrace(_T("[%s] Set NTP"), kProgramName);
    SetNtpStep();
  }
  if (!ReportProgress(100)) return;
  DebugTrace(_T("[%s] CWaitSettingDlg::Start Exit"), kProgramName);
  utils_.SetWorkerFinished();
}

void CWaitSettingDlg::SetupIpv6Step() {
  if (utils_.SetupIpv6())
    WriteEntry(EVENTLOG_INFORMATION_TYPE, kIpv6SetText);
  else
    WriteEntry(EVENTLOG_ERROR_TYPE, kIpv6FailedText);
}

void CWaitSettingDlg::SetNtpStep() {
  LibSettingXml::SettingXml& settingXml = *impl_->settingXml;
  // Sets setClock before the run, and clears the pre-run callback so none fires for this script.
  settingXml.setClock = true;
  settingXml.SetPreRunCallback(nullptr, nullptr);
  try {
    const unsigned flags = settingXml.RunProgram(kSetNtpProgram);
    // All three conditions must hold for the success entry. Otherwise nothing is logged, and only
    // a script error writes the failure entry.
    if ((flags & kNtpRan) && settingXml.result.ntpEnabled && settingXml.result.ntpFetched)
      WriteEntry(EVENTLOG_INFORMATION_TYPE, kClockSetText);
  } catch (const SettingXmlError&) {
    WriteEntry(EVENTLOG_ERROR_TYPE, kClockFailedText);
  }
}

void CWaitSettingDlg::WriteEntry(WORD type, int textId) const {
  // The library's text as it stands, never as a format.
  LibHarbor::EventLog::Write(type, _T("%s"), texts_.GetString(textId).c_str());
}

// When this returns false the worker must stop at once.
bool CWaitSettingDlg::ReportProgress(uint8_t position) { return impl_->worker.ReportProgress(position); }

}  // namespace Kestrel::Harbor::Fettle
