#pragma once
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <curl/curl.h>
#include <openssl/ssl.h>

#include "UtilityLibrary/SslSocket/Pkcs12Bundle.h"
#include "UtilityLibrary/SslSocket/SslInitializer.h"
#include "UtilityLibrary/WinBase/OwnedHandle.h"

namespace Kestrel::Zel {

// One part of a multipart form; the texts keep their terminators.
struct HttpFormPart {
  std::string name;
  bool hasFileName = false;
  std::string fileName;
  bool hasContentType = false;
  std::string contentType;
  std::string content;
};

// Libcurl result that marks a certificate with a wrong validity or name.
inline constexpr int kPeerVerificationFailed = 51;

// One request of the HTTP exports: libcurl's easy interface over OpenSSL,
// with the server certificate checked against the Windows "Root" and "CA"
// stores, a root refresh through WinINet, and a caller-approved last try.
class HttpRequest {
 public:
  using RetryRule = std::function<bool()>;
  using ProgressFunction = std::function<bool(unsigned contentLength, unsigned received)>;

  HttpRequest();
  HttpRequest(const HttpRequest&) = delete;
  HttpRequest& operator=(const HttpRequest&) = delete;
  ~HttpRequest();

  // Runs the transfer (up to three tries) and returns libcurl's result;
  // a refusal of the progress function gives the write error (23).
  // An exception raised inside a libcurl or OpenSSL callback aborts the
  // transfer and is thrown from here once libcurl has returned.
  int Perform(const std::string& url, bool isPost);

  // Filled before Perform.
  std::string hostName;
  std::wstring outputFile;
  std::string userAgent;
  std::uint32_t timeoutMs = 0;
  std::string cookie;
  std::vector<std::string> headerLines;
  std::string body;
  std::vector<HttpFormPart> parts;
  std::string userName, password;
  std::uint32_t authMethods = 0;
  std::unique_ptr<SslSocket::Pkcs12Bundle> clientCertificate;
  std::string proxyHost;
  std::uint16_t proxyPort = 0;
  bool proxyTunnel = false;
  std::string proxyUserName, proxyPassword;
  std::uint32_t proxyAuthMethods = 1;
  RetryRule retryRule;
  ProgressFunction progress;

  // Results of the last Perform.
  std::uint32_t ContentLength() const { return contentLength_; }
  std::uint32_t Received() const { return received_; }
  const std::string& SentHeaders() const { return sentHeaders_; }
  const std::string& SentData() const { return sentData_; }
  const std::string& ResponseHeaders() const { return responseHeaders_; }
  const std::string& ResponseBody() const { return responseBody_; }
  long HttpStatus() const { return httpStatus_; }
  long ProxyConnectStatus() const { return proxyConnectStatus_; }

  // Content length of the first "Content-Length: n" line of headers (0 when none).
  static std::uint32_t ParseContentLength(const std::string& headers);
  // The Host line for hostName: the name, and the port (":n" or empty) when
  // it is not the default port of the scheme.
  static std::string HostLine(const std::string& hostName, const std::string& scheme, const std::string& port);

 private:
  struct CurlCleanup {
    void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
    void operator()(curl_httppost* form) const;
  };

  using HeaderList = std::unique_ptr<curl_slist, CurlCleanup>;
  using Form = std::unique_ptr<curl_httppost, CurlCleanup>;

  // Every option but the body; the header list must outlive the transfer.
  HeaderList SetTransferOptions(CURL* easy, const std::string& url);
  // The body: the multipart form, the body text, or an empty POST.
  Form SetBody(CURL* easy, bool isPost);
  // One try; on a failed peer check one more after a root refresh, then a
  // last one without the root check when the caller accepts unknown roots.
  CURLcode PerformWithRetries(CURL* easy, const std::string& url);
  CURLcode PerformOnce(CURL* easy);
  curl_httppost* SetMultipartForm() const;

  CURLcode OnSslContext(SSL_CTX* context);
  int OnVerify(int preverifyOk, X509_STORE_CTX* store);
  size_t OnWrite(const char* data, size_t n);
  size_t OnHeader(const char* data, size_t n);
  void OnDebug(curl_infotype type, const char* data, size_t length);
  // False when the progress function refuses after a quiet second.
  bool OnIdle();
  // Asks the progress function and keeps its refusal.
  bool ProgressAgrees();
  // Runs a body or header handler; a failure aborts the transfer.
  size_t Consume(const char* data, size_t n, size_t (HttpRequest::*handler)(const char*, size_t));

  static CURLcode SslContextCallback(CURL* easy, void* context, void* user);
  static int VerifyCallback(int preverifyOk, X509_STORE_CTX* store);
  static size_t WriteCallback(char* data, size_t size, size_t count, void* user);
  static size_t HeaderCallback(char* data, size_t size, size_t count, void* user);
  static int DebugCallback(CURL* easy, curl_infotype type, char* data, size_t length, void* user);
  static int IdleCallback(void* user, curl_off_t downloadTotal, curl_off_t downloaded, curl_off_t uploadTotal,
                          curl_off_t uploaded);

  static constexpr std::chrono::seconds kIdleReport{1};

  SslSocket::SslInitializer sslReference_;
  bool initialised_ = false;
  bool noPeerVerification_ = false;
  bool ipLiteralHttps_ = false;
  bool untrustedRoot_ = false, notValidNow_ = false, noName_ = false, nameMismatch_ = false;
  WinBase::CFile output_;
  std::uint32_t contentLength_ = 0, received_ = 0;
  std::string sentHeaders_, sentData_, responseHeaders_, responseBody_;
  long httpStatus_ = 0, proxyConnectStatus_ = 0;
  std::exception_ptr callbackFailure_;
  // The progress function refused during the current try.
  bool progressRefused_ = false;
  std::chrono::steady_clock::time_point lastActivity_;
};

}  // namespace Kestrel::Zel
