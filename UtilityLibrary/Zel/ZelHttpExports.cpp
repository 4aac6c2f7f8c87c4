// The HTTP exports: every exception ends the call with -5.
#include "UtilityLibrary/Zel/ExportGuard.h"
#include "UtilityLibrary/Zel/Http.h"

using Kestrel::Zel::AllExceptionsFail;
using Kestrel::Zel::GuardExport;
using Kestrel::Zel::Http;

// A temporary Http object serves this one call, so no Http object outlives it. The arguments are
// forwarded without checks at this level.
ZEL_EXTERN_C TZelResult ZEL_API ZelHttp_Get(const wchar_t* url, const wchar_t* userAgent,
                                            const TZelHttpOption* options, const TZelHttpProxyOption* proxy,
                                            const TZelHttpSslOption* ssl) {
  // Whatever Get returns is the export's result; any exception ends the call as the comment above
  // states.
  return GuardExport(
      L"ZelHttp_Get", [&] { return Http().Get(url, userAgent, options, proxy, ssl); }, AllExceptionsFail());
}

ZEL_EXTERN_C TZelResult ZEL_API ZelHttp_Post(const wchar_t* url, const wchar_t* text, const wchar_t* userAgent,
                                             const TZelHttpOption* options, const TZelHttpProxyOption* proxy,
                                             const TZelHttpSslOption* ssl) {
  // Post takes the body as wide text, while PostBinary below takes raw bytes and a length.
  return GuardExport(
      L"ZelHttp_Post", [&] { return Http().Post(url, text, userAgent, options, proxy, ssl); }, AllExceptionsFail());
}

ZEL_EXTERN_C TZelResult ZEL_API ZelHttp_PostBinary(const wchar_t* url, const void* data, int length,
                                                   const wchar_t* userAgent, const TZelHttpOption* options,
                                                   const TZelHttpProxyOption* proxy, const TZelHttpSslOption* ssl) {
  // The signed length is forwarded as given, without the negative check that ZelBase64_Encode
  // makes.
  return GuardExport(
      L"ZelHttp_PostBinary", [&] { return Http().PostBinary(url, data, length, userAgent, options, proxy, ssl); },
      AllExceptionsFail());
}

ZEL_EXTERN_C TZelResult ZEL_API ZelHttp_PostMultipart(const wchar_t* url, const TZelHttpMultipartPart* parts,
                                                      unsigned count, const wchar_t* userAgent,
                                                      const TZelHttpOption* options,
                                                      const TZelHttpProxyOption* proxy,
                                                      const TZelHttpSslOption* ssl) {
  // parts and count are forwarded as a pair; how many parts are read is decided by PostMultipart.
  return GuardExport(
      L"ZelHttp_PostMultipart",
      [&] { return Http().PostMultipart(url, parts, count, userAgent, options, proxy, ssl); }, AllExceptionsFail());
}
