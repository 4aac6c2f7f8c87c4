#pragma once
#include <memory>

#include "UtilityLibrary/Interface/ZelHttp.h"

namespace Kestrel::Zel {

// The work of the HTTP exports: one request per call, filled from the
// caller's records. Each operation returns ZEL_OK when libcurl completed the
// exchange, ZEL_E_FAILED when the transfer failed and ZEL_E_INVALID_ARGUMENT
// when the client certificate cannot be loaded; exceptions (memory shortage,
// callback failures) pass out to the export.
class Http {
 public:
  Http();
  Http(const Http&) = delete;
  Http& operator=(const Http&) = delete;
  ~Http();

  int Get(const wchar_t* url, const wchar_t* userAgent, const TZelHttpOption* options,
          const TZelHttpProxyOption* proxy, const TZelHttpSslOption* ssl);
  int Post(const wchar_t* url, const wchar_t* text, const wchar_t* userAgent, const TZelHttpOption* options,
           const TZelHttpProxyOption* proxy, const TZelHttpSslOption* ssl);
  int PostBinary(const wchar_t* url, const void* data, int length, const wchar_t* userAgent,
                 const TZelHttpOption* options, const TZelHttpProxyOption* proxy, const TZelHttpSslOption* ssl);
  int PostMultipart(const wchar_t* url, const TZelHttpMultipartPart* parts, unsigned count,
                    const wchar_t* userAgent, const TZelHttpOption* options, const TZelHttpProxyOption* proxy,
                    const TZelHttpSslOption* ssl);

 private:
  class impl;
  std::unique_ptr<impl> impl_;
};

}  // namespace Kestrel::Zel
