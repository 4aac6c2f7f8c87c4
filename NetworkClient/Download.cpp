/*
 * Downloads one URI into a file through ZelHttp_Get, following redirects and retrying after 401.
 * Get runs hops: each hop resolves the target's host through NameResolution and lets FetchHop try
 * each resulting address with Transfer. The library calls back into static functions that receive
 * this as the user pointer. These callbacks record the HTTP status, the Location target, whether
 * body bytes arrived and the progress, and Get reads those fields after each hop. Abort only sets
 * a flag that the loops and callbacks check.
 */
#include "NetworkClient/Download.h"

#include <cwchar>
#include <cwctype>
#include <vector>

#include "NetworkClient/DebugTrace.h"
#include "NetworkClient/Handles.h"
#include "NetworkClient/NameResolution.h"
#include "NetworkClient/StringUtility.h"
#include "NetworkClient/Uri.h"

namespace Kestrel::Harbor::LibHarbor {
namespace {

constexpr long kStatusOk = 200;
constexpr long kStatusMovedPermanently = 301;
constexpr long kStatusFound = 302;
constexpr long kStatusUnauthorized = 401;

// Only 301 and 302 count as redirects; any other status ends the hop loop, and Get then succeeds
// only on 200.
bool IsRedirect(long status) { return status == kStatusMovedPermanently || status == kStatusFound; }

// Only http and https targets are followed.
bool IsWebUri(const std::wstring& uri) {
  const std::wstring::size_type colon = uri.find(L':');
  if (colon == std::wstring::npos) return false;
  std::wstring scheme = uri.substr(0, colon);
  for (wchar_t& c : scheme) c = static_cast<wchar_t>(std::towlower(c));
  return (scheme == L"http" || scheme == L"https") && uri.compare(colon, 3, L"://") == 0;
}

// Creates the file empty, or empties it.
bool TruncateOutput(const std::wstring& path) {
  // CREATE_ALWAYS truncates an existing file, and the handle is closed when the function returns.
  const FileHandle file(CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                    CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  return static_cast<bool>(file);
}

}  // namespace

Download::Download() {
  ClearHttpOption();
  ClearProxyOption();
  ClearSslOption();
}

Download::~Download() = default;

void Download::ClearHttpOption() { httpOption_ = TZelHttpOption{}; }
void Download::ClearProxyOption() { proxyOption_ = TZelHttpProxyOption{}; }
void Download::ClearSslOption() { sslOption_ = TZelHttpSslOption{}; }

void Download::SetOptions(const TZelHttpOption* http, const TZelHttpProxyOption* proxy,
                          const TZelHttpSslOption* ssl) {
  if (http) httpOption_ = *http; else ClearHttpOption();
  if (proxy) proxyOption_ = *proxy; else ClearProxyOption();
  if (ssl) sslOption_ = *ssl; else ClearSslOption();
}

void Download::SetProgressCallback(DownloadProgressCallback callback, void* user) {
  progressCallback_ = callback;
  progressUser_ = user;
}

void Download::SetCredentialCallback(DownloadCredentialCallback callback, void* user) {
  credentialCallback_ = callback;
  credentialUser_ = user;
}

void Download::SetNotifyCallback(DownloadNotifyCallback callback, void* user) {
  notifyCallback_ = callback;
  notifyUser_ = user;
}

void Download::SetStoredCredentials(const std::wstring& userName, const std::wstring& password) {
  storedUserName_ = userName;
  storedPassword_ = password;
}

bool Download::Get(const tstring& userAgentBase, const tstring& dnsServersPath, const tstring& uri,
                   const tstring& outputPath, bool dhcpv6, const tstring& hostsPath) {
  // The callbacks are installed on every Get and replace any set through SetOptions. They carry
  // this, so the object must outlive the transfer.
  httpOption_.progressCallback = &Download::ProgressCallback;
  httpOption_.progressUser = this;
  httpOption_.credentialCallback = &Download::CredentialCallback;
  httpOption_.credentialUser = this;
  httpOption_.responseCallback = &Download::ResponseCallback;
  httpOption_.responseUser = this;
  // The output path is the caller's alone; nothing the server sends changes it.
  const std::wstring output = outputPath;
  // The local copy keeps the pointer valid until the option is reset after the loop.
  httpOption_.outputFile = output.c_str();

  redirectTarget_.clear();
  httpStatus_ = 0;
  TZelResult last = ZEL_E_FAILED;
  // Hop 0 fetches the given URI, and later hops fetch the Location target. With kMaxRedirects 10,
  // ten redirects are followed, and an eleventh redirect fails the Get.
  for (int hop = 0; !aborted_; ++hop) {
    const std::wstring target = redirectTarget_.empty() ? uri : redirectTarget_;
    // It is cleared before the hop, so a redirect without a Location header leaves it empty and is
    // refused below.
    redirectTarget_.clear();
    last = FetchHop(target, uri, dnsServersPath, dhcpv6, hostsPath, userAgentBase);
    if (aborted_ || last != ZEL_OK || !IsRedirect(httpStatus_)) break;
    if (redirectTarget_.empty() || !IsWebUri(redirectTarget_)) {
      DebugTrace(_T("Redirect target refused >> %s"), redirectTarget_.c_str());
      last = ZEL_E_FAILED;
      break;
    }
    if (hop + 1 > kMaxRedirects) {
      DebugTrace(_T("Too many redirects >> %d"), hop + 1);
      last = ZEL_E_FAILED;
      break;
    }
  }
  // Both pointers refer to strings that may not outlive this call.
  httpOption_.hostName = nullptr;
  httpOption_.outputFile = nullptr;

  // A final 3xx, 401 or other status gives false, even when the transfer itself returned ZEL_OK.
  result_ = !aborted_ && last == ZEL_OK && httpStatus_ == kStatusOk;
  // An empty body writes nothing, so the file may still hold an earlier
  // transfer's body or older content: the final 200 leaves it empty.
  if (result_ && !bodyArrived_) result_ = TruncateOutput(output);
  finished_ = true;
  return result_;
}

TZelResult Download::FetchHop(const std::wstring& target, const tstring& givenUri, const tstring& dnsServersPath,
                              bool dhcpv6, const tstring& hostsPath, const tstring& userAgentBase) {
  Uri parsed(target);
  parsed.Parse();
  std::vector<tstring> entries;
  // A target with no parsable host is passed to the library as it is, with no resolution.
  if (!parsed.GetHost().empty())
    entries = NameResolution::ResolveUri(parsed, dhcpv6, dnsServersPath, hostsPath);
  if (!entries.empty()) {
    hostName_ = parsed.GetHost();
    // hostName_ keeps the string behind the option pointer alive for the whole hop.
    httpOption_.hostName = hostName_.c_str();
  } else {
    hostName_.clear();
    httpOption_.hostName = nullptr;
    entries.assign(1, target);
  }

  // Reset on each hop, so stored credentials are offered once per hop.
  storedCredentialsUsed_ = false;
  userAgent_ = MakeUserAgent(userAgentBase);

  TZelResult last = ZEL_E_FAILED;
  for (const tstring& entry : entries) {
    if (aborted_) break;
    // The notify callback always receives the caller's URI, not a redirect target or a resolved
    // address.
    if (notifyCallback_) notifyCallback_(givenUri, notifyUser_);
    last = Transfer(entry);
    // A 401 is retried up to kMaxAuthRepeats times, so there are at most six transfers per
    // address. After that, last stays ZEL_OK with status 401, and Get reports failure.
    for (int repeat = 0; last == ZEL_OK && httpStatus_ == kStatusUnauthorized && !aborted_; ++repeat) {
      if (repeat >= kMaxAuthRepeats) {
        DebugTrace(_T("Authentication refused >> %d"), repeat);
        break;
      }
      last = Transfer(entry);
    }
    // A library failure moves on to the next address; any completed exchange, whatever its status,
    // ends the hop.
    if (aborted_ || last == ZEL_OK) break;
  }
  return last;
}

TZelResult Download::Transfer(const tstring& entry) {
  // Reset before each transfer, so it describes only the most recent one.
  bodyArrived_ = false;
  return ZelHttp_Get(entry.c_str(), userAgent_.c_str(), &httpOption_, nullptr, &sslOption_);
}

unsigned char ZEL_CALLBACK Download::ProgressCallback(unsigned contentLength, unsigned received, void* user) {
  Download& self = *static_cast<Download*>(user);
  // Body arrival is recorded before the abort check. Returning 0 on abort, or when the owner's
  // callback returns false, is how the transfer is told to stop.
  if (received > 0) self.bodyArrived_ = true;
  if (self.aborted_) return 0;
  // With no known length, nothing is stored or forwarded, and the transfer goes on.
  if (contentLength == 0) return 1;
  self.contentLength_ = contentLength;
  self.received_ = received;
  if (!self.progressCallback_) return 1;
  return self.progressCallback_(contentLength, received, self.progressUser_) ? 1 : 0;
}

void ZEL_CALLBACK Download::CredentialCallback(const wchar_t** userName, const wchar_t** password, void* user) {
  Download& self = *static_cast<Download*>(user);
  if (self.aborted_) return;
  // A refused credential request aborts the whole Get, not only this exchange.
  if (!self.GetCredential(userName, password)) self.aborted_ = true;
}

void ZEL_CALLBACK Download::ResponseCallback(int curlCode, long httpStatus, long proxyConnectStatus,
                                             const char* responseHeaders, const char*, void* user) {
  Download& self = *static_cast<Download*>(user);
  DebugTrace(_T("Response Status Code >> Curl:%d, Http:%ld, Proxy:%ld"), curlCode, httpStatus, proxyConnectStatus);
  // Each response overwrites the status, so after redirects or retries it is the last one's.
  self.httpStatus_ = static_cast<int32_t>(httpStatus);
  if (!IsRedirect(httpStatus)) {
    self.redirectTarget_.clear();
    return;
  }
  const std::string headers = responseHeaders ? responseHeaders : "";
  static const std::string kLocation = "Location: ";
  std::string::size_type start = 0;
  while (start < headers.size()) {
    std::string::size_type end = headers.find('\n', start);
    if (end == std::string::npos) end = headers.size();
    std::string line = headers.substr(start, end - start);
    start = end + 1;
    if (line.compare(0, kLocation.size(), kLocation) != 0) continue;
    line.erase(0, kLocation.size());
    if (!line.empty() && line.back() == '\r') line.pop_back();
    self.redirectTarget_ = StringUtility::ToWide(line);
  }
}

bool Download::GetCredential(const wchar_t** userName, const wchar_t** password) {
  // Stored credentials come first if either part is non-empty and they are unused this hop; later
  // requests go to the owner's callback.
  if (!storedCredentialsUsed_ && (!storedUserName_.empty() || !storedPassword_.empty())) {
    *userName = storedUserName_.c_str();
    *password = storedPassword_.c_str();
    storedCredentialsUsed_ = true;
    return true;
  }
  // Without a callback, the library's pointers are left unchanged and the request is not refused.
  if (!credentialCallback_) return true;
  return credentialCallback_(userName, password, credentialUser_);
}

std::wstring Download::MakeUserAgent(const std::wstring& base) {
  // An empty base gives an empty agent, with no platform suffix.
  if (base.empty()) return std::wstring();
  std::wstring agent = base;
  TZelPlatformInfo* info = nullptr;
  if (TZelPlatformInfo_New(&info) != ZEL_OK) return agent;
  const wchar_t* name = nullptr;
  const TZelPlatformVersion* version = nullptr;
  if (TZelPlatformInfo_GetPlatformString(info, &name) == ZEL_OK && name &&
      TZelPlatformInfo_GetPlatformVersion(info, &version) == ZEL_OK && version) {
    wchar_t buffer[256];
    // For example, version 1.2.3, platform 2 and service pack 1.0 append " (name; Version:1.2.3;
    // PlatformID:2; sp:1.0)". The suffix is added only when it fits the 256-character buffer with
    // room for the terminator.
    const int written = _snwprintf(buffer, 256, L" (%ls; Version:%d.%d.%d; PlatformID:%d; sp:%d.%d)", name,
                                   version->major, version->minor, version->build, version->platformId,
                                   version->servicePackMajor, version->servicePackMinor);
    if (written >= 0 && written < 256) agent.append(buffer, static_cast<std::size_t>(written));
  }
  // Reached on every path after a successful New, so the info object is always released.
  TZelPlatformInfo_Delete(info);
  return agent;
}

}  // namespace Kestrel::Harbor::LibHarbor
