#pragma once
// One URI into a file through the utility library's HTTP export, with the
// host resolved by the name-resolution chain, redirects and 401 repeats.
#include <atomic>
#include <cstdint>
#include <string>

#include "NetworkClient/Text.h"
#include "UtilityLibrary/Ambry.h"

namespace Kestrel::Harbor::LibHarbor {

typedef bool (*DownloadProgressCallback)(unsigned contentLength, unsigned received, void* user);
typedef bool (*DownloadCredentialCallback)(const wchar_t** userName, const wchar_t** password, void* user);
typedef void (*DownloadNotifyCallback)(const tstring& uri, void* user);

class Download {
 public:
  // Redirects followed in one Get, and requests repeated after 401 per address.
  static constexpr int kMaxRedirects = 10;
  static constexpr int kMaxAuthRepeats = 5;

  Download();
  Download(const Download&) = delete;
  Download& operator=(const Download&) = delete;
  ~Download();

  virtual void ClearHttpOption();
  virtual void ClearProxyOption();
  virtual void ClearSslOption();

  // A null pointer zeroes that record.
  void SetOptions(const TZelHttpOption* http, const TZelHttpProxyOption* proxy, const TZelHttpSslOption* ssl);
  void SetProgressCallback(DownloadProgressCallback callback, void* user);
  void SetCredentialCallback(DownloadCredentialCallback callback, void* user);
  void SetNotifyCallback(DownloadNotifyCallback callback, void* user);
  // Offered once per hop before the owner's credential callback is asked.
  void SetStoredCredentials(const std::wstring& userName, const std::wstring& password);

  // True only when not aborted and the last exchange answered 200.
  bool Get(const tstring& userAgentBase, const tstring& dnsServersPath, const tstring& uri,
           const tstring& outputPath, bool dhcpv6, const tstring& hostsPath);

  // The owner's abort; may come from another thread while Get runs.
  void Abort() { aborted_ = true; }
  bool IsAborted() const { return aborted_; }
  bool IsFinished() const { return finished_; }
  bool GetResult() const { return result_; }
  int32_t GetHttpStatus() const { return httpStatus_; }
  unsigned GetContentLength() const { return contentLength_; }
  unsigned GetReceived() const { return received_; }
  const std::wstring& GetUserAgent() const { return userAgent_; }

  bool GetCredential(const wchar_t** userName, const wchar_t** password);
  static std::wstring MakeUserAgent(const std::wstring& base);

 private:
  static unsigned char ZEL_CALLBACK ProgressCallback(unsigned contentLength, unsigned received, void* user);
  static void ZEL_CALLBACK CredentialCallback(const wchar_t** userName, const wchar_t** password, void* user);
  static void ZEL_CALLBACK ResponseCallback(int curlCode, long httpStatus, long proxyConnectStatus,
                                            const char* responseHeaders, const char* responseBody, void* user);

  // One ZelHttp_Get of the entry; notes whether body bytes arrived.
  TZelResult Transfer(const tstring& entry);
  // One hop: every resolved address in turn; the last ZelHttp_Get result.
  TZelResult FetchHop(const std::wstring& target, const tstring& givenUri, const tstring& dnsServersPath,
                      bool dhcpv6, const tstring& hostsPath, const tstring& userAgentBase);

  std::wstring hostName_;
  TZelHttpOption httpOption_;
  TZelHttpProxyOption proxyOption_;
  TZelHttpSslOption sslOption_;
  DownloadProgressCallback progressCallback_ = nullptr;
  void* progressUser_ = nullptr;
  DownloadCredentialCallback credentialCallback_ = nullptr;
  void* credentialUser_ = nullptr;
  DownloadNotifyCallback notifyCallback_ = nullptr;
  void* notifyUser_ = nullptr;
  bool storedCredentialsUsed_ = false;
  std::wstring storedUserName_;
  std::wstring storedPassword_;
  std::wstring userAgent_;
  bool result_ = false;
  std::atomic<bool> aborted_{false};
  bool finished_ = false;
  int32_t httpStatus_ = 0;
  std::wstring redirectTarget_;
  unsigned contentLength_ = 0;
  unsigned received_ = 0;
  // The last transfer delivered body bytes (and so rewrote the output file).
  bool bodyArrived_ = false;
};

}  // namespace Kestrel::Harbor::LibHarbor
