#include "SettingProgram/WaitSettingDlg.h"

#include <commctrl.h>
#include <process.h>

#include <algorithm>
#include <cctype>

#include "CheckProgram/Common/CommonWaitExitDlg.h"
#include "CheckProgram/Common/ResourceStringTable.h"
#include "NetworkClient/DebugTrace.h"
#include "NetworkClient/EventLog.h"
#include "ScriptEngine/SettingXml.h"
#include "SettingProgram/FettleConstants.h"
#include "SettingProgram/Utils.h"

namespace Kestrel::Harbor::Fettle {

using LibHarbor::DebugTrace;
using LibSettingXml::SettingXmlError;

namespace {

constexpr unsigned kNtpRan = 4;

bool IsTrueIgnoringCase(tstring value) {
  // tolower is defined for the values of an unsigned char only.
  std::transform(value.begin(), value.end(), value.begin(),
                 [](TCHAR c) { return c <= 0xFF ? static_cast<TCHAR>(tolower(c)) : c; });
  return value == _T("true");
}

}  // namespace

CWaitSettingDlg::CWaitSettingDlg(Utils& utils, const ResourceStringTable& texts,
                                 LibSettingXml::SettingXml& settingXml)
    : DialogImpl(kWaitSettingTemplateId), impl_(std::make_shared<impl>()), utils_(utils), texts_(texts) {
  impl_->waitDialog = &utils.WaitDialog();
  impl_->settingXml = &settingXml;
  impl_->dialog = this;
}

CWaitSettingDlg::~CWaitSettingDlg() = default;

LRESULT CWaitSettingDlg::OnInitDialog(UINT, WPARAM, LPARAM, BOOL&) {
  impl_->icon.SetIcon(Handle());
  ::SendMessage(GetDlgItem(kProgressBarId), PBM_SETRANGE32, 0, 100);
  SendMessage(UM_APP_PROGRESS, 0);
  if (!impl_->gate.Ready()) {
    DebugTrace(_T("CWaitSettingDlg::OnInitDialog event handle error"));
    EndDialog(2);
    return 0;
  }
  impl_->gate.Start();
  const auto thread = reinterpret_cast<HANDLE>(_beginthreadex(nullptr, 0, StartThread, this, 0, nullptr));
  if (!thread) {
    DebugTrace(_T("CWaitSettingDlg::OnInitDialog beginthreadex error"));
    EndDialog(2);
    return 0;
  }
  impl_->workerThread.reset(thread);
  SetTimer(kTimerId, 100);
  return 0;
}

unsigned __stdcall CWaitSettingDlg::StartThread(void* dialog) {
  static_cast<CWaitSettingDlg*>(dialog)->Start();
  return 0;
}

void CWaitSettingDlg::Start() {
  Sleep(kStartPause);
  if (!utils_.IsNoIpv6()) {
    DebugTrace(_T("[%s] Set IPv6"), kProgramName);
    try {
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
  settingXml.setClock = true;
  settingXml.SetPreRunCallback(nullptr, nullptr);
  try {
    const unsigned flags = settingXml.RunProgram(kSetNtpProgram);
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

bool CWaitSettingDlg::ReportProgress(uint8_t position) {
  uint8_t highest = impl_->progressMax;
  while (position > highest && !impl_->progressMax.compare_exchange_weak(highest, position)) {
  }
  if (!impl_->gate.Pass()) return false;
  highest = impl_->progressMax;
  if (highest <= 100) PostMessage(UM_APP_PROGRESS, highest);
  return true;
}

LRESULT CWaitSettingDlg::OnClose(UINT, WPARAM, LPARAM, BOOL&) { return ConfirmCancel(kCloseText, kCloseCaption); }

LRESULT CWaitSettingDlg::OnCancel(WORD, WORD, HWND, BOOL&) { return ConfirmCancel(kCancelText, kCancelCaption); }

LRESULT CWaitSettingDlg::ConfirmCancel(int textId, int captionId) {
  WorkerGate& gate = impl_->gate;
  // Nothing while a question is open, and nothing after a confirmed
  // cancel: a second question could only undo it.
  if (!gate.OpenQuestion()) return 0;
  const int answer =
      MessageBox(Handle(), texts_.GetString(textId).c_str(), texts_.GetString(captionId).c_str(), MB_YESNO);
  if (answer != IDYES) {
    gate.Answer(false);
    return 0;
  }
  const bool workerRunning =
      impl_->workerThread && WaitForSingleObject(impl_->workerThread.get(), 0) == WAIT_TIMEOUT;
  gate.Answer(true);
  if (!workerRunning) {
    SendMessage(UM_APP_EXIT, 2);
    return 0;
  }
  EnableWindow(GetDlgItem(kCancelButtonId), FALSE);
  ShowWindow(SW_HIDE);
  impl_->waitDialog->Start();
  return 0;
}

LRESULT CWaitSettingDlg::OnTimer(UINT, WPARAM timerId, LPARAM, BOOL&) {
  if (timerId != kTimerId) return 0;
  if (impl_->workerThread && WaitForSingleObject(impl_->workerThread.get(), 0) == WAIT_OBJECT_0) {
    KillTimer(kTimerId);
    impl_->workerThread.reset();
    DebugTrace(_T("[%s] CWaitSettingDlg:OnTimer SendMessage"), kProgramName);
    impl_->waitDialog->SendMessage(UM_APP_PROGRESS, 2);
    SendMessage(UM_APP_EXIT, 2);
  }
  return 0;
}

LRESULT CWaitSettingDlg::OnUmAppProgress(UINT, WPARAM position, LPARAM, BOOL&) {
  ::SendMessage(GetDlgItem(kProgressBarId), PBM_SETPOS, position, 0);
  return 0;
}

LRESULT CWaitSettingDlg::OnUmAppExit(UINT, WPARAM result, LPARAM, BOOL&) {
  EndDialog(static_cast<INT_PTR>(result));
  return 0;
}

}  // namespace Kestrel::Harbor::Fettle
