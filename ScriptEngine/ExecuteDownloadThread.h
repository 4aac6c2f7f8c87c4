#pragma once
// One worker of a Download element: its Uri entries in order, each through
// its own Download into its own temporary file.
#include <memory>
#include <vector>

#include "NetworkClient/Download.h"
#include "NetworkClient/Text.h"
#include "ScriptEngine/DownloadCallbacks.h"
#include "ScriptEngine/ExecuteThread.h"

namespace Kestrel::Harbor::LibSettingXml {

struct ExecuteDownloadThreadParam {
  std::vector<tstring> uris;
  tstring currentUri;
  tstring targetPath;
  tstring temporaryPath;
  tstring userAgent;
  bool dhcpv6 = false;
  tstring dnsServersPath;
  tstring hostsPath;
  // The program run's copies of the engine's records; null clears a record.
  const TZelHttpOption* httpOption = nullptr;
  const TZelHttpProxyOption* proxyOption = nullptr;
  const TZelHttpSslOption* sslOption = nullptr;
  // Made by the worker: every worker has its own.
  std::shared_ptr<LibHarbor::Download> download;
  NotifyEventCallback notifyEventCallback = nullptr;
  void* notifyEventUserData = nullptr;
  DownloadProgressCallback progressCallback = nullptr;
  void* progressUserData = nullptr;
  DownloadCredentialCallback credentialCallback = nullptr;
  void* credentialUserData = nullptr;
};

class ExecuteDownloadThread : public ExecuteThread {
 public:
  // Resets downloadWon.
  explicit ExecuteDownloadThread(const ExecuteDownloadThreadParam& param);
  // Deletes the temporary file once the thread has ended.
  ~ExecuteDownloadThread() override;

  int Kernel() override;
  void Abort() override;

  // Read by the element once the worker has ended.
  const ExecuteDownloadThreadParam& Param() const { return m_param; }

  // The relays between the Download and the front end's callbacks; user
  // data: the worker's parameters.
  static bool ProgressCallbackRelay(unsigned contentLength, unsigned received, void* user);
  static bool CredentialCallbackRelay(const wchar_t** userName, const wchar_t** password, void* user);
  static void NotifyChangeIPAddressCallbackRelay(const tstring& uri, void* user);
  // The same for the callbacks of the SSL record, which the utility library
  // calls during the transfer.
  static unsigned char ZEL_CALLBACK VerifyCallbackRelay(void* user);
  static void ZEL_CALLBACK PasswordCallbackRelay(const wchar_t** password, void* user);

 private:
  int Win();
  // The program run's SSL record with its callbacks through the relays.
  TZelHttpSslOption RelayedSslOption();

  ExecuteDownloadThreadParam m_param;
};

}  // namespace Kestrel::Harbor::LibSettingXml
