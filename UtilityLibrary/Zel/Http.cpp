// Windows sockets must come before windows.h, which the other headers bring in.
#include <winsock2.h>

#include "UtilityLibrary/Zel/Http.h"

#include <cstdio>
#include <string>

#include "UtilityLibrary/WinBase/StringUtility.h"
#include "UtilityLibrary/SslSocket/SslExceptions.h"
#include "UtilityLibrary/Zel/HttpRequest.h"

namespace Kestrel::Zel {
namespace {

using WinBase::ToNarrowText;
using WinBase::ToWideText;
constexpr WinBase::TextCodePage kAnsi = WinBase::kAnsiCodePage;
constexpr WinBase::TextCodePage kUtf8 = WinBase::kUtf8CodePage;

// A null text becomes an empty string, which the request treats as unset.
std::string Ansi(const wchar_t* text) { return text ? ToNarrowText(text, kAnsi) : std::string(); }
std::string Utf8(const wchar_t* text) { return text ? ToNarrowText(text, kUtf8) : std::string(); }

// Asks a credential callback; true when it set both outputs.
bool AskCredentials(TZelHttpCredentialCallback callback, void* user, std::string& name, std::string& password) {
  // Without a callback, or when the callback leaves either output null, nothing is stored and the
  // auth methods are not copied.
  if (!callback) return false;
  const wchar_t* givenName = nullptr;
  const wchar_t* givenPassword = nullptr;
  callback(&givenName, &givenPassword, user);
  if (!givenName || !givenPassword) return false;
  name = Ansi(givenName);
  password = Ansi(givenPassword);
  return true;
}

// The whole file, read in blocks of 1,024 bytes; false when it does not open.
bool ReadWholeFile(const wchar_t* path, std::string& bytes) {
  const WinBase::CFile file(_wfopen(path, L"rb"));
  if (!file) return false;
  char block[1024];
  // Each pass appends what fread returned. The loop ends on end of file or on a read error, and
  // ferror then reports the error as false.
  for (size_t n; (n = std::fread(block, 1, sizeof block, file.get())) > 0;) bytes.append(block, n);
  return !std::ferror(file.get());
}

}  // namespace

class Http::impl {
 public:
  // This is called only through the retry rule, which is set only when verifyCallback is given, so
  // the ASK_CALLER case always has a callback to call.
  static bool AcceptUntrustedRoot(const TZelHttpSslOption& ssl) {
    switch (ssl.verifyMode) {
      case ZEL_SSL_VERIFY_ACCEPT_UNTRUSTED_ROOT:
        return true;
      case ZEL_SSL_VERIFY_ASK_CALLER:
        return ssl.verifyCallback(ssl.verifyUser) != 0;
      default:
        return false;
    }
  }

  // Reads the caller's records into the request; -2 for a client
  // certificate that cannot be loaded, else 0.
  static int SetupRequest(HttpRequest& request, const wchar_t* userAgent, const TZelHttpOption* options,
                          const TZelHttpProxyOption* proxy, const TZelHttpSslOption* ssl) {
    // A null options, proxy or ssl record leaves that part of the request at its defaults.
    if (userAgent) request.userAgent = Ansi(userAgent);
    if (options) {
      if (options->progressCallback) {
        const TZelHttpProgressCallback callback = options->progressCallback;
        void* const user = options->progressUser;
        // The lambda copies the callback and the user pointer, so it does not depend on the
        // options record after set-up.
        request.progress = [callback, user](unsigned contentLength, unsigned received) {
          return callback(contentLength, received, user) != 0;
        };
      }
      request.timeoutMs = options->timeoutMs;
      // The auth methods are taken only when the callback supplied both a name and a password.
      if (AskCredentials(options->credentialCallback, options->credentialUser, request.userName, request.password))
        request.authMethods = options->authMethods;
      request.hostName = Ansi(options->hostName);
      request.cookie = Ansi(options->cookie);
      if (options->contentType) request.headerLines.push_back("Content-Type: " + Ansi(options->contentType));
      if (options->headers && options->headerCount) {
        for (uint32_t i = 0; i < options->headerCount; ++i) {
          const TZelHttpHeader& header = options->headers[i];
          // A header with a null name or value is skipped; the others become "Name: value" lines.
          if (!header.name || !header.value) continue;
          request.headerLines.push_back(Ansi(header.name) + ": " + Ansi(header.value));
        }
      }
      if (options->outputFile) request.outputFile = options->outputFile;
    }
    if (ssl) {
      // The certificate is loaded only when both the file and the password callback are given and
      // the callback supplies a password; otherwise no client certificate is set.
      if (ssl->clientCertificateFile && ssl->passwordCallback) {
        const wchar_t* password = nullptr;
        ssl->passwordCallback(&password, ssl->passwordUser);
        if (password) {
          std::string bytes;
          // A file that cannot be read, an empty file and a bundle that does not decode all answer
          // ZEL_E_INVALID_ARGUMENT before any transfer.
          if (!ReadWholeFile(ssl->clientCertificateFile, bytes) || bytes.empty()) return ZEL_E_INVALID_ARGUMENT;
          try {
            request.clientCertificate =
                SslSocket::Pkcs12Bundle::FromMemory(bytes.data(), static_cast<int>(bytes.size()), Ansi(password));
          } catch (const SslSocket::Pkcs12CertException&) {
            return ZEL_E_INVALID_ARGUMENT;
          }
        }
      }
      // The rule keeps the ssl pointer, which stays valid because the request lives only within
      // this call.
      if (ssl->verifyCallback) request.retryRule = [ssl] { return AcceptUntrustedRoot(*ssl); };
    }
    if (proxy) {
      request.proxyHost = Ansi(proxy->host);
      request.proxyPort = proxy->port;
      request.proxyTunnel = proxy->tunnel != 0;
      if (AskCredentials(proxy->credentialCallback, proxy->credentialUser, request.proxyUserName,
                         request.proxyPassword))
        request.proxyAuthMethods = proxy->authMethods;
    }
    return ZEL_OK;
  }

  static int Run(HttpRequest& request, const wchar_t* url, bool isPost, const TZelHttpOption* options) {
    // The callbacks below run after the transfer whatever its result, with the sent headers
    // decoded as ANSI and the sent data as UTF-8.
    const int result = request.Perform(Ansi(url), isPost);
    if (options) {
      if (options->traceCallback) {
        const std::wstring headers = ToWideText(request.SentHeaders(), kAnsi);
        const std::wstring data = ToWideText(request.SentData(), kUtf8);
        options->traceCallback(headers.c_str(), data.c_str(), options->traceUser);
      }
      if (options->responseCallback) {
        options->responseCallback(result, request.HttpStatus(), request.ProxyConnectStatus(),
                                  request.ResponseHeaders().c_str(), request.ResponseBody().c_str(),
                                  options->responseUser);
      }
    }
    // Any nonzero libcurl code, including kPeerVerificationFailed, collapses to ZEL_E_FAILED.
    return result == 0 ? ZEL_OK : ZEL_E_FAILED;
  }
};

Http::Http() : impl_(std::make_unique<impl>()) {}
Http::~Http() = default;

int Http::Get(const wchar_t* url, const wchar_t* userAgent, const TZelHttpOption* options,
              const TZelHttpProxyOption* proxy, const TZelHttpSslOption* ssl) {
  HttpRequest request;
  // A nonzero set-up answer ends the call before any connection is made.
  if (const int setup = impl::SetupRequest(request, userAgent, options, proxy, ssl)) return setup;
  return impl::Run(request, url, false, options);
}

int Http::Post(const wchar_t* url, const wchar_t* text, const wchar_t* userAgent, const TZelHttpOption* options,
               const TZelHttpProxyOption* proxy, const TZelHttpSslOption* ssl) {
  HttpRequest request;
  // The text is sent as UTF-8. A null text leaves the body empty, and SetBody still posts with a
  // zero-length body.
  request.body = Utf8(text);
  if (const int setup = impl::SetupRequest(request, userAgent, options, proxy, ssl)) return setup;
  return impl::Run(request, url, true, options);
}

int Http::PostBinary(const wchar_t* url, const void* data, int length, const wchar_t* userAgent,
                     const TZelHttpOption* options, const TZelHttpProxyOption* proxy, const TZelHttpSslOption* ssl) {
  HttpRequest request;
  // A null pointer or a length of zero or less leaves the body empty.
  if (data && length > 0) request.body.assign(static_cast<const char*>(data), static_cast<size_t>(length));
  if (const int setup = impl::SetupRequest(request, userAgent, options, proxy, ssl)) return setup;
  return impl::Run(request, url, true, options);
}

int Http::PostMultipart(const wchar_t* url, const TZelHttpMultipartPart* parts, unsigned count,
                        const wchar_t* userAgent, const TZelHttpOption* options, const TZelHttpProxyOption* proxy,
                        const TZelHttpSslOption* ssl) {
  HttpRequest request;
  for (unsigned i = 0; parts && i < count; ++i) {
    const TZelHttpMultipartPart& part = parts[i];
    // Parts without a name are skipped. For the rest, text wins over binary data, and a part with
    // neither gets empty content.
    if (!part.name) continue;
    HttpFormPart form;
    form.name = Utf8(part.name);
    if (part.fileName) {
      form.hasFileName = true;
      form.fileName = Utf8(part.fileName);
    }
    if (part.contentType) {
      form.hasContentType = true;
      form.contentType = Utf8(part.contentType);
    }
    if (part.text) {
      form.content = Utf8(part.text);
    } else if (part.data && part.dataLength) {
      form.content.assign(static_cast<const char*>(part.data), part.dataLength);
    }
    request.parts.push_back(std::move(form));
  }
  if (const int setup = impl::SetupRequest(request, userAgent, options, proxy, ssl)) return setup;
  return impl::Run(request, url, true, options);
}

}  // namespace Kestrel::Zel
