// The HTTP exports: every exception ends the call with -5.
#include "UtilityLibrary/Interface/ZelHttp.h"
#include "UtilityLibrary/Zel/Http.h"

using Kestrel::Zel::Http;

namespace {
constexpr int kFailed = -5;
}

extern "C" {

int AMBRY_CALL ZelHttp_Get(const wchar_t* url, const wchar_t* userAgent, const TZelHttpOption* options,
                           const TZelHttpProxyOption* proxy, const TZelHttpSslOption* ssl) {
  try {
    Http http;
    return http.Get(url, userAgent, options, proxy, ssl);
  } catch (...) {
    return kFailed;
  }
}

int AMBRY_CALL ZelHttp_Post(const wchar_t* url, const wchar_t* text, const wchar_t* userAgent,
                            const TZelHttpOption* options, const TZelHttpProxyOption* proxy,
                            const TZelHttpSslOption* ssl) {
  try {
    Http http;
    return http.Post(url, text, userAgent, options, proxy, ssl);
  } catch (...) {
    return kFailed;
  }
}

int AMBRY_CALL ZelHttp_PostBinary(const wchar_t* url, const void* data, int length, const wchar_t* userAgent,
                                  const TZelHttpOption* options, const TZelHttpProxyOption* proxy,
                                  const TZelHttpSslOption* ssl) {
  try {
    Http http;
    return http.PostBinary(url, data, length, userAgent, options, proxy, ssl);
  } catch (...) {
    return kFailed;
  }
}

int AMBRY_CALL ZelHttp_PostMultipart(const wchar_t* url, const TZelHttpMultipartPart* parts, unsigned count,
                                     const wchar_t* userAgent, const TZelHttpOption* options,
                                     const TZelHttpProxyOption* proxy, const TZelHttpSslOption* ssl) {
  try {
    Http http;
    return http.PostMultipart(url, parts, count, userAgent, options, proxy, ssl);
  } catch (...) {
    return kFailed;
  }
}

}  // extern "C"
