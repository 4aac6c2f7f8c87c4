/*
 * Runs one HTTP exchange through a libcurl easy handle, filled from the request's public fields.
 * Perform resets the per-transfer state, sets the options and the body, then performs with
 * retries. A verification failure refreshes the Windows roots and tries again, and a caller's rule
 * may allow a last try without chain trust. Static trampolines route libcurl and OpenSSL callbacks
 * to member handlers and catch exceptions into callbackFailure_, which PerformOnce rethrows once
 * libcurl has returned. OpenSSL finds the request through an SSL_CTX ex-data index that all
 * requests share.
 */
#include "UtilityLibrary/Zel/HttpRequest.h"

#include <share.h>

#include <openssl/err.h>
#include <openssl/x509_vfy.h>

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <regex>
#include <utility>

#include "UtilityLibrary/SslSocket/CertificateCheck.h"
#include "UtilityLibrary/SslSocket/SslExceptions.h"
#include "UtilityLibrary/WinBase/StringUtility.h"
#include "UtilityLibrary/Zel/LibraryState.h"
#include "UtilityLibrary/Zel/SystemStoreCertificates.h"
#include "UtilityLibrary/Zel/WindowsRootRefresh.h"

namespace Kestrel::Zel {
namespace {

constexpr long kCurlInitAll = 3;
// libcurl's receive buffer of one transfer.
constexpr long kReceiveBufferBytes = 512 * 1024;
// Registered once by the first request, under the library mutex, and reused for every later
// context.
int requestIndex = -1;

const std::regex& Ipv4Literal() {
  static const std::regex pattern(
      R"((s?https?)://((\d+)\.(\d+)\.(\d+)\.(\d+))(:[0-9]+)?([-_.!~*'()a-zA-Z0-9;/?:@&=+$,%#]*))");
  return pattern;
}

const std::regex& Ipv6Literal() {
  static const std::regex pattern(
      R"((s?https?)://\[([a-fA-F0-9]*:[a-fA-F0-9:]+)\](:[0-9]+)?([-_.!~*'()a-zA-Z0-9;/?:@&=+$,%#]*))");
  return pattern;
}

// These errors mean the chain could not be tied to a trusted root, as distinct from validity or
// name failures.
bool IsUntrustedRootError(int error) {
  return error == X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT || error == X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN ||
         error == X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY || error == X509_V_ERR_CERT_UNTRUSTED;
}

// A count that differs from n, so that libcurl aborts the transfer.
size_t ShortCount(size_t n) { return n == 0 ? 1 : 0; }

}  // namespace

void HttpRequest::CurlCleanup::operator()(curl_httppost* form) const { curl_formfree(form); }

HttpRequest::HttpRequest() {
  std::lock_guard<std::recursive_mutex> guard(LibraryMutex());
  // Each request pairs its curl_global_init with a cleanup in the destructor, but only when the
  // init succeeded; the library mutex serialises both.
  initialised_ = curl_global_init(kCurlInitAll) == CURLE_OK;
  if (requestIndex < 0)
    requestIndex = SSL_CTX_get_ex_new_index(0, const_cast<char*>("HttpRequest index"), nullptr, nullptr, nullptr);
}

HttpRequest::~HttpRequest() {
  // The bundle is released before the matching curl_global_cleanup, while this request's libcurl
  // set-up still stands.
  clientCertificate.reset();
  if (initialised_) {
    std::lock_guard<std::recursive_mutex> guard(LibraryMutex());
    curl_global_cleanup();
  }
}

int HttpRequest::Perform(const std::string& url, bool isPost) {
  if (!initialised_) return CURLE_FAILED_INIT;
  noPeerVerification_ = ipLiteralHttps_ = false;
  contentLength_ = received_ = 0;
  sentHeaders_.clear();
  sentData_.clear();
  responseHeaders_.clear();
  responseBody_.clear();
  httpStatus_ = proxyConnectStatus_ = 0;
  callbackFailure_ = nullptr;

  std::unique_ptr<CURL, CurlCleanup> easy(curl_easy_init());
  if (!easy) return CURLE_FAILED_INIT;
  CURL* const e = easy.get();

  // The header list and the form are held until return because libcurl keeps only pointers to them
  // during the transfer.
  const HeaderList headerList = SetTransferOptions(e, url);
  const Form form = SetBody(e, isPost);

  const CURLcode result = PerformWithRetries(e, url);
  // Closes the output file before the status is read, also when the transfer failed.
  output_.reset();
  if (result == CURLE_OK) {
    curl_easy_getinfo(e, CURLINFO_RESPONSE_CODE, &httpStatus_);
    curl_easy_getinfo(e, CURLINFO_HTTP_CONNECTCODE, &proxyConnectStatus_);
  }
  return result;
}

HttpRequest::HeaderList HttpRequest::SetTransferOptions(CURL* e, const std::string& url) {
  std::smatch match;
  bool literalHost = false;
  std::string port;
  if (std::regex_match(url, match, Ipv6Literal())) {
    port = match[3];
  } else if (std::regex_match(url, match, Ipv4Literal())) {
    port = match[7];
  }
  if (!match.empty()) {
    literalHost = match[2].length() > 0;
    // The flag is set only when a host name was given to override an https address literal;
    // OnVerify then checks the subject against that name.
    if (!hostName.empty() && match[1] == "https" && literalHost) ipLiteralHttps_ = true;
  }

  // libcurl copies string options, so the local credential and proxy strings below may go at
  // return; only the header list must outlive the call.
  curl_easy_setopt(e, CURLOPT_URL, url.c_str());
  // Measured over loopback under Wine: 16 KiB (libcurl's default) reached a
  // sixth of the rate of 512 KiB, above which nothing was gained. Bodies still
  // arrive in pieces of at most 16 KiB, so the progress reports stay frequent.
  curl_easy_setopt(e, CURLOPT_BUFFERSIZE, kReceiveBufferBytes);
  curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(e, CURLOPT_VERBOSE, 1L);
  if (timeoutMs != 0) {
    // Only whole seconds count: 2500 ms gives 2 s, and anything below 1000 ms gives both settings
    // 0.
    const long seconds = static_cast<long>(timeoutMs / 1000);
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT, seconds);
    // The transfer is stopped once it stays under 16 bytes per second for that many seconds.
    curl_easy_setopt(e, CURLOPT_LOW_SPEED_LIMIT, 16L);
    curl_easy_setopt(e, CURLOPT_LOW_SPEED_TIME, seconds);
  }
  curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
  // libcurl hands this pointer to SslContextCallback, which builds the trust store and installs
  // the verify callback.
  curl_easy_setopt(e, CURLOPT_SSL_CTX_DATA, this);
  curl_easy_setopt(e, CURLOPT_SSL_CTX_FUNCTION, &HttpRequest::SslContextCallback);
  std::vector<std::string> lines = headerLines;
  if (literalHost && !hostName.empty()) {
    // libcurl's host check is turned off for an address literal with a given host name; OnVerify
    // checks that name instead.
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 0L);
    // The added Host line makes the server see the given name rather than the address.
    lines.insert(lines.begin(), HostLine(hostName, match[1], port));
  }
  curl_easy_setopt(e, CURLOPT_WRITEDATA, this);
  curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &HttpRequest::WriteCallback);
  curl_easy_setopt(e, CURLOPT_HEADERDATA, this);
  curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &HttpRequest::HeaderCallback);
  curl_easy_setopt(e, CURLOPT_DEBUGDATA, this);
  curl_easy_setopt(e, CURLOPT_DEBUGFUNCTION, &HttpRequest::DebugCallback);
  curl_easy_setopt(e, CURLOPT_XFERINFODATA, this);
  curl_easy_setopt(e, CURLOPT_XFERINFOFUNCTION, &HttpRequest::IdleCallback);
  // Progress reports must be on for the idle callback to run.
  curl_easy_setopt(e, CURLOPT_NOPROGRESS, 0L);
  if (!userAgent.empty()) curl_easy_setopt(e, CURLOPT_USERAGENT, userAgent.c_str());
  const std::string credentials = userName + ":" + password;
  if (!userName.empty()) {
    // The user's methods are set only together with a user name, so an empty name sends no
    // credentials.
    curl_easy_setopt(e, CURLOPT_HTTPAUTH, static_cast<unsigned long>(authMethods));
    curl_easy_setopt(e, CURLOPT_USERPWD, credentials.c_str());
  }
  const std::string proxy = proxyHost + ":" + std::to_string(proxyPort);
  const std::string proxyCredentials = proxyUserName + ":" + proxyPassword;
  if (!proxyHost.empty()) {
    curl_easy_setopt(e, CURLOPT_PROXY, proxy.c_str());
    if (proxyTunnel) curl_easy_setopt(e, CURLOPT_HTTPPROXYTUNNEL, 1L);
    if (proxyAuthMethods != 0) {
      curl_easy_setopt(e, CURLOPT_PROXYAUTH, static_cast<unsigned long>(proxyAuthMethods));
      curl_easy_setopt(e, CURLOPT_PROXYUSERPWD, proxyCredentials.c_str());
    }
  }
  if (!cookie.empty()) curl_easy_setopt(e, CURLOPT_COOKIE, cookie.c_str());
  HeaderList headerList;
  for (const std::string& line : lines) {
    curl_slist* longer = curl_slist_append(headerList.get(), line.c_str());
    // A null answer leaves the list unchanged, so the old head stays owned while the memory
    // shortage is thrown.
    if (!longer) throw std::bad_alloc();
    // curl_slist_append returns the head of the list, so ownership passes from the old head to the
    // new one without freeing any node.
    headerList.release();
    headerList.reset(longer);
  }
  if (headerList) curl_easy_setopt(e, CURLOPT_HTTPHEADER, headerList.get());
  return headerList;
}

HttpRequest::Form HttpRequest::SetBody(CURL* e, bool isPost) {
  Form form;
  // Multipart parts win over a plain body. With neither, a POST still sends an empty body, so
  // libcurl does not fall back to GET.
  if (!parts.empty()) {
    form.reset(SetMultipartForm());
    curl_easy_setopt(e, CURLOPT_POST, 1L);
    curl_easy_setopt(e, CURLOPT_HTTPPOST, form.get());
  } else if (!body.empty()) {
    curl_easy_setopt(e, CURLOPT_POST, 1L);
    // libcurl does not copy POSTFIELDS; body is a member, so its bytes live through the transfer.
    curl_easy_setopt(e, CURLOPT_POSTFIELDS, body.data());
    curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE, static_cast<long>(body.size()));
  } else if (isPost) {
    curl_easy_setopt(e, CURLOPT_POST, 1L);
    curl_easy_setopt(e, CURLOPT_POSTFIELDS, "");
    curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE, 0L);
  }
  return form;
}

CURLcode HttpRequest::PerformWithRetries(CURL* e, const std::string& url) {
  CURLcode result = PerformOnce(e);
  // On the first failure, the Windows root store is refreshed for this URL and the same handle
  // tries again.
  if (result == CURLE_PEER_FAILED_VERIFICATION) {
    RefreshWindowsRoots(WinBase::ToWideText(url, WinBase::kAnsiCodePage),
                        WinBase::ToWideText(userAgent, WinBase::kAnsiCodePage));
    result = PerformOnce(e);
    if (result == CURLE_PEER_FAILED_VERIFICATION) {
      // Validity and name failures are final and get their own code; only an untrusted root can be
      // accepted by the caller's rule.
      if (notValidNow_ || noName_ || nameMismatch_) {
        result = static_cast<CURLcode>(kPeerVerificationFailed);
      } else if (untrustedRoot_ && retryRule && retryRule()) {
        // The caller accepted an unknown root; validity and names are still checked.
        noPeerVerification_ = true;
        // Chain trust is dropped for the third try, but OnVerify still rejects a bad date or a bad
        // name.
        curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 0L);
        result = PerformOnce(e);
      }
    }
  }
  return result;
}

CURLcode HttpRequest::PerformOnce(CURL* easy) {
  // Each try restarts the idle clock and clears the refusal flag left by a previous try.
  lastActivity_ = std::chrono::steady_clock::now();
  progressRefused_ = false;
  const CURLcode result = curl_easy_perform(easy);
  if (callbackFailure_) {
    output_.reset();
    std::rethrow_exception(std::exchange(callbackFailure_, nullptr));
  }
  // A refusal ends the transfer with the write error, whether libcurl saw it
  // in the write callback or in the progress callback.
  return progressRefused_ ? CURLE_WRITE_ERROR : result;
}

curl_httppost* HttpRequest::SetMultipartForm() const {
  // A static empty array gives libcurl a non-null pointer for a part without content.
  static const char empty[1] = {};
  curl_httppost* first = nullptr;
  curl_httppost* last = nullptr;
  for (const HttpFormPart& part : parts) {
    // At most four entries plus the end marker are needed: content type, buffer name, pointer and
    // length.
    curl_forms options[5];
    int count = 0;
    if (part.hasContentType) options[count++] = {CURLFORM_CONTENTTYPE, part.contentType.c_str()};
    const char* content = part.content.empty() ? empty : part.content.data();
    if (part.hasFileName) {
      options[count++] = {CURLFORM_BUFFER, part.fileName.c_str()};
      options[count++] = {CURLFORM_BUFFERPTR, content};
      // libcurl's form array carries lengths in its pointer-typed value field, hence the cast.
      options[count++] = {CURLFORM_BUFFERLENGTH, reinterpret_cast<const char*>(part.content.size())};
    } else {
      options[count++] = {CURLFORM_PTRCONTENTS, content};
      options[count++] = {CURLFORM_CONTENTSLENGTH, reinterpret_cast<const char*>(part.content.size())};
    }
    options[count] = {CURLFORM_END, nullptr};
    if (curl_formadd(&first, &last, CURLFORM_COPYNAME, part.name.c_str(), CURLFORM_ARRAY, options, CURLFORM_END) !=
        CURL_FORMADD_OK) {
      curl_formfree(first);
      throw std::runtime_error("curl_formadd");
    }
  }
  return first;
}

CURLcode HttpRequest::OnSslContext(SSL_CTX* context) {
  // The flags are cleared whenever a context is set up, so they describe the handshake that
  // follows.
  untrustedRoot_ = notValidNow_ = noName_ = nameMismatch_ = false;
  X509_STORE* store = X509_STORE_new();
  if (!store) throw std::bad_alloc();
  // Trust comes from the Windows Root and CA stores, copied into a fresh OpenSSL store that the
  // context takes over.
  AddSystemStoreCertificates(L"Root", store);
  AddSystemStoreCertificates(L"CA", store);
  SSL_CTX_set_cert_store(context, store);
  SSL_CTX_set_ex_data(context, requestIndex, this);
  SSL_CTX_set_verify(context, SSL_VERIFY_PEER, &HttpRequest::VerifyCallback);
  // Reading the stores can take long enough that the idle check would otherwise report a stall.
  lastActivity_ = std::chrono::steady_clock::now();  // the stores take a while to read
  if (clientCertificate && clientCertificate->Certificate() && clientCertificate->PrivateKey()) {
    bool ok = SSL_CTX_use_certificate(context, clientCertificate->Certificate()) == 1;
    STACK_OF(X509)* authorities = clientCertificate->CaCertificates();
    for (int i = 0; ok && i < sk_X509_num(authorities); ++i) {
      // Each authority is duplicated because the context takes ownership of the chain certificates
      // it is given; a failed add frees the copy.
      X509* copy = X509_dup(sk_X509_value(authorities, i));
      ok = copy && SSL_CTX_add_extra_chain_cert(context, copy) == 1;
      if (!ok) X509_free(copy);
    }
    ok = ok && SSL_CTX_use_PrivateKey(context, clientCertificate->PrivateKey()) == 1;
    if (!ok) {
      // Clears OpenSSL's error queue so these errors do not surface in later calls, then reports a
      // certificate problem.
      ERR_clear_error();
      return CURLE_SSL_CERTPROBLEM;
    }
  }
  return CURLE_OK;
}

int HttpRequest::OnVerify(int preverifyOk, X509_STORE_CTX* store) {
  const int error = X509_STORE_CTX_get_error(store);
  const int depth = X509_STORE_CTX_get_error_depth(store);
  // Above the leaf, dropped chain trust accepts anything, and root-trust errors are excused but
  // recorded; other errors keep OpenSSL's verdict.
  if (depth > 0) {
    if (noPeerVerification_) return 1;
    if (IsUntrustedRootError(error)) {
      untrustedRoot_ = true;
      return 1;
    }
    return preverifyOk;
  }
  if (IsUntrustedRootError(error)) untrustedRoot_ = true;
  X509* certificate = X509_STORE_CTX_get_current_cert(store);
  if (!certificate) throw SslSocket::X509CertException("cert is null", SslSocket::FirstSslError());
  // The request checks the leaf itself: its dates, then its subject alternative DNS names against
  // hostName, or else its subject name.
  if (!SslSocket::IsValidNow(certificate)) notValidNow_ = true;
  const std::vector<std::string> dnsNames = SslSocket::SubjectAltDnsNames(certificate);
  if (!dnsNames.empty()) {
    if (!hostName.empty()) {
      bool matched = false;
      for (const std::string& name : dnsNames) matched = matched || SslSocket::NameMatches(name, hostName);
      if (!matched) nameMismatch_ = true;
    }
  } else {
    const std::string subject = SslSocket::SubjectNameText(certificate);
    if (subject.empty()) {
      noName_ = true;
    } else if (ipLiteralHttps_ && !hostName.empty() && !SslSocket::NameMatches(subject, hostName)) {
      nameMismatch_ = true;
    }
  }
  if (notValidNow_ || noName_ || nameMismatch_) return 0;
  if (noPeerVerification_) return 1;
  // Date and name failures always reject. Otherwise an untrusted root rejects unless chain trust
  // was dropped, and anything else keeps OpenSSL's verdict.
  return untrustedRoot_ ? 0 : preverifyOk;
}

size_t HttpRequest::OnWrite(const char* data, size_t n) {
  lastActivity_ = std::chrono::steady_clock::now();
  // The file is opened on the first body bytes and shared with other openers; if it cannot be
  // opened, the transfer aborts with a write error.
  if (received_ == 0 && !outputFile.empty() && !output_) {
    output_.reset(_wfsopen(outputFile.c_str(), L"wb", _SH_DENYNO));
    if (!output_) return ShortCount(n);
  }
  if (output_) {
    if (std::fwrite(data, 1, n, output_.get()) != n) return ShortCount(n);
  } else {
    responseBody_.append(data, n);
  }
  received_ += static_cast<std::uint32_t>(n);
  return ProgressAgrees() ? n : ShortCount(n);
}

size_t HttpRequest::OnHeader(const char* data, size_t n) {
  lastActivity_ = std::chrono::steady_clock::now();
  responseHeaders_.append(data, n);
  // The blank line that ends a header block is the two bytes "\r\n"; only then is Content-Length
  // parsed from the headers received so far.
  if (n == 2) contentLength_ = ParseContentLength(responseHeaders_);
  return n;
}

// libcurl calls this about once a second even while nothing arrives. After
// a second without header or body bytes the progress function is asked
// again with the counts so far, so that its refusal also ends a transfer
// that has stalled.
bool HttpRequest::OnIdle() {
  if (!progress) return true;
  const auto now = std::chrono::steady_clock::now();
  if (now - lastActivity_ < kIdleReport) return true;
  lastActivity_ = now;
  return ProgressAgrees();
}

bool HttpRequest::ProgressAgrees() {
  if (!progress || progress(contentLength_, received_)) return true;
  progressRefused_ = true;
  return false;
}

void HttpRequest::OnDebug(curl_infotype type, const char* data, size_t length) {
  // Each later event replaces the previous one, so only the last sent headers and the last data
  // chunk are kept.
  if (type == CURLINFO_HEADER_OUT) sentHeaders_.assign(data, length);
  if (type == CURLINFO_DATA_OUT) sentData_.assign(data, length);
}

std::string HttpRequest::HostLine(const std::string& hostName, const std::string& scheme, const std::string& port) {
  // Example: ":0443" with https becomes "443", the default, so the line is "Host: name"; ":8080"
  // gives "Host: name:8080".
  std::string number = port.empty() ? std::string() : port.substr(1);
  while (number.size() > 1 && number[0] == '0') number.erase(0, 1);
  const char* const defaultPort = scheme == "https" ? "443" : "80";
  if (number.empty() || number == defaultPort) return "Host: " + hostName;
  return "Host: " + hostName + ":" + number;
}

std::uint32_t HttpRequest::ParseContentLength(const std::string& headers) {
  for (std::string line : WinBase::SplitText(headers, std::string("\n"))) {
    line.erase(std::remove(line.begin(), line.end(), '\r'), line.end());
    const std::vector<std::string> pieces = WinBase::SplitText(line, std::string(": "));
    if (pieces.size() != 2 || pieces[0] != "Content-Length") continue;
    const std::string& value = pieces[1];
    // A first Content-Length value that is empty or holds a non-digit answers 0 without looking
    // further.
    if (value.empty() || value.find_first_not_of("0123456789") != std::string::npos) return 0;
    return static_cast<std::uint32_t>(std::strtoul(value.c_str(), nullptr, 10));
  }
  return 0;
}

// The trampolines below keep every exception inside: nothing may unwind
// through libcurl or OpenSSL. The failure aborts the transfer and Perform
// throws it once libcurl has returned.

CURLcode HttpRequest::SslContextCallback(CURL*, void* context, void* user) {
  auto* self = static_cast<HttpRequest*>(user);
  try {
    return self->OnSslContext(static_cast<SSL_CTX*>(context));
  } catch (...) {
    self->callbackFailure_ = std::current_exception();
    return CURLE_ABORTED_BY_CALLBACK;
  }
}

int HttpRequest::VerifyCallback(int preverifyOk, X509_STORE_CTX* store) {
  auto* ssl = static_cast<SSL*>(X509_STORE_CTX_get_ex_data(store, SSL_get_ex_data_X509_STORE_CTX_idx()));
  // A context without the request pointer rejects the certificate.
  auto* self = ssl ? static_cast<HttpRequest*>(SSL_CTX_get_ex_data(SSL_get_SSL_CTX(ssl), requestIndex)) : nullptr;
  if (!self) return 0;
  try {
    return self->OnVerify(preverifyOk, store);
  } catch (...) {
    self->callbackFailure_ = std::current_exception();
    return 0;
  }
}

size_t HttpRequest::Consume(const char* data, size_t n, size_t (HttpRequest::*handler)(const char*, size_t)) {
  // Once a failure is stored, all later data is refused so that the transfer ends quickly.
  if (callbackFailure_) return ShortCount(n);
  try {
    return (this->*handler)(data, n);
  } catch (...) {
    callbackFailure_ = std::current_exception();
    return ShortCount(n);
  }
}

size_t HttpRequest::WriteCallback(char* data, size_t size, size_t count, void* user) {
  return static_cast<HttpRequest*>(user)->Consume(data, size * count, &HttpRequest::OnWrite);
}

size_t HttpRequest::HeaderCallback(char* data, size_t size, size_t count, void* user) {
  return static_cast<HttpRequest*>(user)->Consume(data, size * count, &HttpRequest::OnHeader);
}

int HttpRequest::IdleCallback(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  auto* self = static_cast<HttpRequest*>(user);
  // A stored failure aborts at the next tick, since a nonzero answer makes libcurl stop the
  // transfer.
  if (self->callbackFailure_) return 1;
  try {
    return self->OnIdle() ? 0 : 1;
  } catch (...) {
    self->callbackFailure_ = std::current_exception();
    return 1;
  }
}

int HttpRequest::DebugCallback(CURL*, curl_infotype type, char* data, size_t length, void* user) {
  auto* self = static_cast<HttpRequest*>(user);
  try {
    self->OnDebug(type, data, length);
  } catch (...) {
    // Debug output must not stop the transfer, so 0 is returned, and only the first stored failure
    // is kept.
    if (!self->callbackFailure_) self->callbackFailure_ = std::current_exception();
  }
  return 0;
}

}  // namespace Kestrel::Zel
