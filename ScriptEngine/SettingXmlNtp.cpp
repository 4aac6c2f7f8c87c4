// The Ntp element: one worker per Thread child; the first to fetch a time
// wins and, with the set-clock switch on, sets the clock when it is off by
// at least the threshold.
#include <algorithm>
#include <vector>

#include "ScriptEngine/ExecuteNtpThread.h"
#include "ScriptEngine/NumberText.h"
#include "ScriptEngine/SettingXml.h"
#include "ScriptEngine/SettingXmlProgram.h"
#include "ScriptEngine/TextConversion.h"
#include "ScriptEngine/XmlTrace.h"

namespace Kestrel::Harbor::LibSettingXml {

// (timeout + 60000) x servers, saturated below INFINITE so that it neither
// wraps to a short wait nor turns into no limit at all.
DWORD NtpManagerTimeout(uint32_t timeout, size_t servers) {
  constexpr uint64_t kLongest = INFINITE - 1;
  const uint64_t perServer = static_cast<uint64_t>(timeout) + 60000;
  if (servers != 0 && perServer > kLongest / servers) return static_cast<DWORD>(kLongest);
  return static_cast<DWORD>(std::min<uint64_t>(perServer * servers, kLongest));
}

void SettingXmlProgram::RunNtp(const TiXmlElement* element, ProgramResult& result) {
  const TCHAR* const where = _T("SettingXmlProgram::RunNtp");
  result.ntpFetched = false;
  const bool dhcpv6 = owner_.GetValueOrEmpty(_T("dhcpv6_enabled")) == _T("true");
  const tstring dnsServersPath = owner_.GetValueOrEmpty(_T("dnsServers_uri"));
  const tstring hostsPath = owner_.GetValueOrEmpty(_T("hosts_uri"));

  const tstring enabled = ReadAttribute(element, "enabled");
  if (enabled == _T("false")) {
    result.ntpEnabled = false;
    return;
  }
  if (enabled != _T("true")) {
    XmlTrace(where, L"enabled属性値が不正", enabled);
    return;
  }
  result.ntpEnabled = true;
  result.ntpDiff = ParseInt32(ReadAttribute(element, "diff")).value_or(0);
  const tstring timeoutText = ReadAttribute(element, "timeout");
  const auto timeout = ParseUnsigned32(timeoutText);
  if (!timeout) {
    XmlTrace(where, L"timeout属性値が数値ではない", timeoutText);
    return;
  }

  // Earlier workers, also those of enclosing programs, end before new ones
  // reset ntpWon.
  owner_.ReleaseWorkers();
  threadsManager = std::make_shared<ExecuteThreadsManager>();
  std::vector<std::shared_ptr<ExecuteNtpThread>> workers;
  size_t mostServers = 0;
  for (const TiXmlElement* child = element->FirstChildElement();
       child && workers.size() < ExecuteThreadsManager::kMaxThreads; child = child->NextSiblingElement()) {
    if (child->ValueStr() != "Thread") {
      XmlTrace(where, L"Ntp要素の子要素が不正", FromDocument(child->Value()));
      continue;
    }
    ExecuteNtpThreadParam param;
    param.servers = ReadThreadEntries(child, "Server", where);
    mostServers = std::max(mostServers, param.servers.size());
    if (param.servers.empty()) continue;
    param.setClock = owner_.setClock;
    param.dhcpv6 = dhcpv6;
    param.dnsServersPath = dnsServersPath;
    param.hostsPath = hostsPath;
    param.diff = result.ntpDiff;
    param.timeout = *timeout;
    auto worker = std::make_shared<ExecuteNtpThread>(param);
    threadsManager->AddThread(worker);
    workers.push_back(worker);
  }

  threadsManager->SetTimeout(NtpManagerTimeout(*timeout, mostServers));
  threadsManager->Start();
  threadsManager->WaitUntilFinish();

  // The race is decided under the winner lock: a worker that has not won by
  // now is aborted there and can no longer set the clock. Without the lock
  // nothing is decided: the element fails once every worker has ended.
  WinnerLock lock;
  const bool decided = lock.Locked();
  if (!decided) XmlTrace(where, L"workerResultMutexを取得できない");
  std::vector<int> statuses;
  for (const auto& worker : workers) {
    const int status = worker->HasWon() ? EXECUTE_THREAD_SUCCESS : worker->GetStatus();
    if (status == EXECUTE_THREAD_NULL) worker->Abort();
    if (!decided) continue;
    statuses.push_back(status);
    if (status == EXECUTE_THREAD_SUCCESS) {
      if (!result.ntpFetched) result.serverTime = worker->ResultTime();
      result.ntpFetched = true;
    }
  }
  lock.Release();
  if (!decided) threadsManager->WaitUntilThreadFinishKernel();
  if (!decided || NtpWorkersFailed(statuses)) {
    result.ntpFetched = false;
    throw SettingXmlError(12);
  }
}

}  // namespace Kestrel::Harbor::LibSettingXml
