/*
 * Runs one download worker. Kernel makes a temporary file name, then tries each Uri in order
 * through this worker's own Download, and the first worker to fetch a file claims downloadWon
 * under workerResultMutex in Win. The front end's callbacks reach the Download only through static
 * relays. Each relay gets the worker's parameters as user data, drops the call once the Download
 * is aborted, and otherwise forwards it with the front end's own user data. A thread_local
 * pointer, set by CallingWorker for the span of Kernel, lets CallingWorkerAborted tell a waiting
 * callback whether its own worker was aborted.
 */
#include "ScriptEngine/ExecuteDownloadThread.h"

#include "ScriptEngine/XmlTrace.h"

namespace Kestrel::Harbor::LibSettingXml {

using LibHarbor::Download;

namespace {

// Size of the GetTempPathW buffer in wide characters. A returned length of zero means the call
// failed, and a length at or above this size means the path did not fit; Kernel gives up on
// either.
constexpr DWORD kTempPathLength = 260;
// Basic and Digest.
constexpr uint32_t kDownloadAuthMethods = 3;

// The Download of the worker that runs on this thread.
thread_local const Download* callingDownload = nullptr;

// Scoped setter of callingDownload. It saves the value that was there before and restores it on
// exit, so nested scopes on one thread unwind in order and the pointer does not outlive the scope
// that set it.
class CallingWorker {
 public:
  explicit CallingWorker(const Download& download) : previous_(callingDownload) { callingDownload = &download; }
  CallingWorker(const CallingWorker&) = delete;
  CallingWorker& operator=(const CallingWorker&) = delete;
  ~CallingWorker() { callingDownload = previous_; }

 private:
  const Download* previous_;
};

}  // namespace

bool CallingWorkerAborted() { return callingDownload && callingDownload->IsAborted(); }

// The copied parameters get a fresh Download of their own and an empty temporaryPath, so the
// destructor deletes only a file that this worker named.
ExecuteDownloadThread::ExecuteDownloadThread(const ExecuteDownloadThreadParam& param) : m_param(param) {
  m_param.download = std::make_shared<Download>();
  m_param.temporaryPath.clear();
  ResetWonFlag(downloadWon);
}

ExecuteDownloadThread::~ExecuteDownloadThread() {
  // Join comes first because the worker thread may still be writing the temporary file or using
  // m_param.
  Join();
  if (m_param.temporaryPath.empty()) return;
  if (!DeleteFileW(m_param.temporaryPath.c_str()))
    XmlTrace(_T("ExecuteDownloadThread::~ExecuteDownloadThread"), L"一時ファイルの削除に失敗", m_param.temporaryPath);
}

void ExecuteDownloadThread::Abort() { m_param.download->Abort(); }

int ExecuteDownloadThread::Kernel() {
  const TCHAR* const where = _T("ExecuteDownloadThread::Kernel");
  if (m_param.uris.empty()) return EXECUTE_THREAD_FAILED;

  wchar_t folder[kTempPathLength] = {};
  const DWORD length = GetTempPathW(kTempPathLength, folder);
  if (length == 0 || length >= kTempPathLength) {
    XmlTrace(where, L"GetTempPathに失敗");
    return EXECUTE_THREAD_FAILED;
  }
  wchar_t name[MAX_PATH] = {};
  if (GetTempFileNameW(folder, L"srd", 0, name) == 0) {
    XmlTrace(where, L"GetTempFileNameに失敗");
    return EXECUTE_THREAD_FAILED;
  }
  m_param.temporaryPath = name;

  Download& download = *m_param.download;
  // From here until Kernel returns, relays and callbacks running on this thread see this Download
  // as the calling worker.
  const CallingWorker calling(download);
  for (const tstring& uri : m_param.uris) {
    m_param.currentUri = uri;
    if (m_param.notifyEventCallback && !download.IsAborted())
      m_param.notifyEventCallback(kNotifyNextUri, m_param.currentUri.c_str(), m_param.notifyEventUserData);

    // Each Uri starts from a fresh copy of the run's HTTP record, or from defaults when that
    // record is null. The authentication methods are always forced to the value above.
    TZelHttpOption http = m_param.httpOption ? *m_param.httpOption : TZelHttpOption{};
    http.authMethods = kDownloadAuthMethods;
    const TZelHttpSslOption ssl = RelayedSslOption();
    download.SetOptions(&http, m_param.proxyOption, &ssl);
    download.SetProgressCallback(&ProgressCallbackRelay, &m_param);
    download.SetCredentialCallback(&CredentialCallbackRelay, &m_param);
    download.SetNotifyCallback(&NotifyChangeIPAddressCallbackRelay, &m_param);

    // A progress callback that answers false before any transfer (0 of 0) aborts the worker, just
    // as Abort does.
    if (download.IsAborted() ||
        (m_param.progressCallback && !m_param.progressCallback(0, 0, m_param.progressUserData)))
      return EXECUTE_THREAD_ABORTED;
    const bool fetched = download.Get(m_param.userAgent, m_param.dnsServersPath, uri, m_param.temporaryPath,
                                      m_param.dhcpv6, m_param.hostsPath);
    // Checked after Get so that a download cut short by Abort counts as aborted rather than
    // failed, whatever Get returned.
    if (download.IsAborted()) return EXECUTE_THREAD_ABORTED;
    // The first successful fetch ends the loop, and the remaining Uri entries are not tried.
    if (fetched) return Win();
    XmlTrace(where, L"ダウンロードに失敗", uri);
  }
  return EXECUTE_THREAD_FAILED;
}

int ExecuteDownloadThread::Win() {
  WinnerLock lock;
  if (!lock.Locked()) {
    XmlTrace(_T("ExecuteDownloadThread::Kernel"), L"workerResultMutexを取得できない");
    return EXECUTE_THREAD_FAILED;
  }
  // Another worker has already won. This worker's file is not the result, so it reports aborted.
  if (downloadWon) return EXECUTE_THREAD_ABORTED;
  downloadWon = true;
  return EXECUTE_THREAD_SUCCESS;
}

// Only callbacks present in the record are swapped for relays. The relays later call the originals
// through m_param.sslOption, so that record must stay valid for the whole transfer.
TZelHttpSslOption ExecuteDownloadThread::RelayedSslOption() {
  TZelHttpSslOption ssl = m_param.sslOption ? *m_param.sslOption : TZelHttpSslOption{};
  if (ssl.verifyCallback) {
    ssl.verifyCallback = &VerifyCallbackRelay;
    ssl.verifyUser = &m_param;
  }
  if (ssl.passwordCallback) {
    ssl.passwordCallback = &PasswordCallbackRelay;
    ssl.passwordUser = &m_param;
  }
  return ssl;
}

bool ExecuteDownloadThread::ProgressCallbackRelay(unsigned contentLength, unsigned received, void* user) {
  const auto& param = *static_cast<ExecuteDownloadThreadParam*>(user);
  if (param.download->IsAborted()) return false;
  return param.progressCallback ? param.progressCallback(contentLength, received, param.progressUserData) : true;
}

bool ExecuteDownloadThread::CredentialCallbackRelay(const wchar_t** userName, const wchar_t** password, void* user) {
  const auto& param = *static_cast<ExecuteDownloadThreadParam*>(user);
  if (param.download->IsAborted()) return false;
  return param.credentialCallback ? param.credentialCallback(userName, password, param.credentialUserData) : true;
}

void ExecuteDownloadThread::NotifyChangeIPAddressCallbackRelay(const tstring&, void* user) {
  const auto& param = *static_cast<ExecuteDownloadThreadParam*>(user);
  if (param.download->IsAborted() || !param.notifyEventCallback) return;
  param.notifyEventCallback(kNotifyNextAddress, param.currentUri.c_str(), param.notifyEventUserData);
}

unsigned char ZEL_CALLBACK ExecuteDownloadThread::VerifyCallbackRelay(void* user) {
  const auto& param = *static_cast<ExecuteDownloadThreadParam*>(user);
  if (param.download->IsAborted()) return 0;
  return param.sslOption->verifyCallback(param.sslOption->verifyUser);
}

void ZEL_CALLBACK ExecuteDownloadThread::PasswordCallbackRelay(const wchar_t** password, void* user) {
  const auto& param = *static_cast<ExecuteDownloadThreadParam*>(user);
  if (param.download->IsAborted()) return;
  param.sslOption->passwordCallback(password, param.sslOption->passwordUser);
}

}  // namespace Kestrel::Harbor::LibSettingXml
