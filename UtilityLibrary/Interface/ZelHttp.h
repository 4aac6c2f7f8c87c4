/* HTTP and HTTPS requests over libcurl, checked against the Windows certificate stores. */
#ifndef AMBRY_INTERFACE_ZELHTTP_H
#define AMBRY_INTERFACE_ZELHTTP_H

#include <stdint.h>
#include <wchar.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef unsigned char(__cdecl* TZelHttpProgressCallback)(unsigned contentLength, unsigned received, void* user);
typedef void(__cdecl* TZelHttpTraceCallback)(const wchar_t* sentHeaders, const wchar_t* sentData, void* user);
typedef void(__cdecl* TZelHttpCredentialCallback)(const wchar_t** userName, const wchar_t** password, void* user);
typedef void(__cdecl* TZelHttpResponseCallback)(int curlCode, long httpStatus, long proxyConnectStatus,
                                                 const char* responseHeaders, const char* responseBody, void* user);
typedef void(__cdecl* TZelHttpPasswordCallback)(const wchar_t** password, void* user);
typedef unsigned char(__cdecl* TZelHttpVerifyCallback)(void* user);

typedef struct TZelHttpHeader {
  const wchar_t* name;
  const wchar_t* value;
} TZelHttpHeader;

typedef struct TZelHttpOption {
  uint32_t timeoutMs;
  const wchar_t* hostName;
  const wchar_t* contentType;
  const wchar_t* cookie;
  const wchar_t* outputFile;
  const TZelHttpHeader* headers;
  uint32_t headerCount;
  TZelHttpProgressCallback progressCallback;
  void* progressUser;
  TZelHttpTraceCallback traceCallback;
  void* traceUser;
  uint32_t authMethods;
  TZelHttpCredentialCallback credentialCallback;
  void* credentialUser;
  TZelHttpResponseCallback responseCallback;
  void* responseUser;
} TZelHttpOption;

typedef struct TZelHttpProxyOption {
  const wchar_t* host;
  uint16_t port;
  uint8_t tunnel;
  uint8_t unused;
  uint32_t authMethods;
  TZelHttpCredentialCallback credentialCallback;
  void* credentialUser;
} TZelHttpProxyOption;

/* TZelSslVerifyMode */
typedef int32_t TZelSslVerifyMode;
#define ZEL_SSL_VERIFY_ACCEPT_UNTRUSTED_ROOT 1
#define ZEL_SSL_VERIFY_ASK_CALLER 2

typedef struct TZelHttpSslOption {
  TZelSslVerifyMode verifyMode;
  uint32_t reserved;
  const wchar_t* clientCertificateFile;
  TZelHttpPasswordCallback passwordCallback;
  void* passwordUser;
  TZelHttpVerifyCallback verifyCallback;
  void* verifyUser;
} TZelHttpSslOption;

typedef struct TZelHttpMultipartPart {
  const wchar_t* name;
  const wchar_t* fileName;
  const wchar_t* contentType;
  const wchar_t* text;
  const void* data;
  uint32_t dataLength;
} TZelHttpMultipartPart;

#ifndef AMBRY_CALL
#define AMBRY_CALL __stdcall
#endif

int AMBRY_CALL ZelHttp_Get(const wchar_t* url, const wchar_t* userAgent, const TZelHttpOption* options,
                           const TZelHttpProxyOption* proxy, const TZelHttpSslOption* ssl);
int AMBRY_CALL ZelHttp_Post(const wchar_t* url, const wchar_t* text, const wchar_t* userAgent,
                            const TZelHttpOption* options, const TZelHttpProxyOption* proxy,
                            const TZelHttpSslOption* ssl);
int AMBRY_CALL ZelHttp_PostBinary(const wchar_t* url, const void* data, int length, const wchar_t* userAgent,
                                  const TZelHttpOption* options, const TZelHttpProxyOption* proxy,
                                  const TZelHttpSslOption* ssl);
int AMBRY_CALL ZelHttp_PostMultipart(const wchar_t* url, const TZelHttpMultipartPart* parts, unsigned count,
                                     const wchar_t* userAgent, const TZelHttpOption* options,
                                     const TZelHttpProxyOption* proxy, const TZelHttpSslOption* ssl);

#ifdef __cplusplus
}
#endif

#endif
