// The Download element: one worker per Thread child, the first to fetch
// its file wins and that file is copied to the target.
#include <vector>

#include "NetworkClient/FileUtility.h"
#include "ScriptEngine/ExecuteDownloadThread.h"
#include "ScriptEngine/SettingXml.h"
#include "ScriptEngine/SettingXmlProgram.h"
#include "ScriptEngine/TextConversion.h"
#include "ScriptEngine/XmlTrace.h"

namespace Kestrel::Harbor::LibSettingXml {

// Returns false without starting any worker only when saveFileName is empty; once workers are set
// up, it either returns true or throws code 11.
bool SettingXmlProgram::RunDownload(const TiXmlElement* element, ProgramResult& result) {
  const TCHAR* const where = _T("SettingXmlProgram::RunDownload");
  const bool dhcpv6 = owner_.GetValueOrEmpty(_T("dhcpv6_enabled")) == _T("true");
  const tstring dnsServersPath = owner_.GetValueOrEmpty(_T("dnsServers_uri"));
  const tstring hostsPath = owner_.GetValueOrEmpty(_T("hosts_uri"));
  const tstring userAgent = owner_.GetValueOrEmpty(_T("userAgent"));

  const tstring saveFileName = ReadAttribute(element, "saveFileName");
  if (saveFileName.empty()) {
    XmlTrace(where, L"saveFileName属性値が空");
    return false;
  }
  // The empty check above makes index 0 valid. A colon anywhere or a leading backslash marks the
  // name as absolute, and then no folder is looked up.
  const bool absolute = saveFileName.find(_T(':')) != tstring::npos || saveFileName[0] == _T('\\');
  const tstring folder = absolute ? tstring() : GetExecuteFolder(element);
  // Example: folder "C:\app" and name "x.bin" give "C:\app\x.bin". An absolute name, or an empty
  // folder, is used as it stands.
  const tstring targetPath = folder.empty() ? saveFileName : folder + _T("\\") + saveFileName;

  // Earlier workers, also those of enclosing programs, end before new ones
  // reset downloadWon.
  owner_.ReleaseWorkers();
  threadsManager = std::make_shared<ExecuteThreadsManager>();
  // Workers are handed pointers to these member copies, not to the owner's records, so the copies
  // must outlive the workers.
  httpOption_ = owner_.httpOption;
  proxyOption_ = owner_.proxyOption;
  sslOption_ = owner_.sslOption;

  std::vector<std::shared_ptr<ExecuteDownloadThread>> workers;
  // At most kMaxThreads workers are made. Thread children past that limit are never read, while
  // non-Thread children are traced and do not count toward it.
  for (const TiXmlElement* child = element->FirstChildElement();
       child && workers.size() < ExecuteThreadsManager::kMaxThreads; child = child->NextSiblingElement()) {
    if (child->ValueStr() != "Thread") {
      XmlTrace(where, L"Download要素の子要素が不正", FromDocument(child->Value()));
      continue;
    }
    ExecuteDownloadThreadParam param;
    param.uris = ReadThreadEntries(child, "Uri", where);
    // A Thread with no usable Uri entries adds no worker.
    if (param.uris.empty()) continue;
    param.targetPath = targetPath;
    param.userAgent = userAgent;
    param.dhcpv6 = dhcpv6;
    param.dnsServersPath = dnsServersPath;
    param.hostsPath = hostsPath;
    param.httpOption = &httpOption_;
    param.proxyOption = &proxyOption_;
    param.sslOption = &sslOption_;
    param.notifyEventCallback = owner_.notifyEventCallback;
    param.notifyEventUserData = owner_.notifyEventCallbackUserData;
    param.progressCallback = owner_.downloadProgressCallback;
    param.progressUserData = owner_.downloadProgressCallbackUserData;
    param.credentialCallback = owner_.downloadCredentialCallback;
    param.credentialUserData = owner_.downloadCredentialCallbackUserData;
    auto worker = std::make_shared<ExecuteDownloadThread>(param);
    threadsManager->AddThread(worker);
    workers.push_back(worker);
  }

  // There is no time limit: the run blocks until every worker has ended.
  threadsManager->SetTimeout(INFINITE);
  threadsManager->Start();
  threadsManager->WaitUntilFinish();

  bool saved = false;
  bool winnerTaken = false;
  // The winner is the first worker in child order whose status is success, not the one that
  // finished first. Any later successes are ignored.
  for (const auto& worker : workers) {
    const int status = worker->GetStatus();
    if (status == EXECUTE_THREAD_SUCCESS && !winnerTaken) {
      winnerTaken = true;
      const ExecuteDownloadThreadParam& param = worker->Param();
      // If the winner's copy fails, saved stays false and no other successful worker is tried, so
      // the element throws 11.
      if (LibHarbor::FileUtility::CopyFileTo(param.temporaryPath, param.targetPath)) {
        result.SetSavedFile(param.targetPath);
        result.SetSourceUri(param.currentUri);
        saved = true;
      } else {
        XmlTrace(where, L"ダウンロードファイルのコピーに失敗", param.targetPath);
      }
    } else if (status == EXECUTE_THREAD_NULL) {
      // Workers still in the null status are aborted.
      worker->Abort();
    }
  }
  // Also reached when no Thread yielded a worker.
  if (!saved) throw SettingXmlError(11);
  return true;
}

}  // namespace Kestrel::Harbor::LibSettingXml
