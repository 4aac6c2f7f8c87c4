/* HTTP and HTTPS requests over libcurl, checked against the Windows certificate stores. */
#pragma once

#include "UtilityLibrary/Interface/ZelBase.h"

/* Every callback type here uses cdecl and takes last the user pointer stored beside it in its
   option struct. */
typedef unsigned char(ZEL_CALLBACK* TZelHttpProgressCallback)(unsigned contentLength, unsigned received, void* user);
typedef void(ZEL_CALLBACK* TZelHttpTraceCallback)(const wchar_t* sentHeaders, const wchar_t* sentData, void* user);
/* Answers through out-pointers: the callback sets both wide strings for the library to read. */
typedef void(ZEL_CALLBACK* TZelHttpCredentialCallback)(const wchar_t** userName, const wchar_t** password,
                                                       void* user);
/* Receives the libcurl result code, the HTTP status, the proxy CONNECT status and the response
   headers and body as narrow text. */
typedef void(ZEL_CALLBACK* TZelHttpResponseCallback)(int curlCode, long httpStatus, long proxyConnectStatus,
                                                     const char* responseHeaders, const char* responseBody,
                                                     void* user);
/* Sets the password through an out-pointer; it sits beside clientCertificateFile in
   TZelHttpSslOption. */
typedef void(ZEL_CALLBACK* TZelHttpPasswordCallback)(const wchar_t** password, void* user);
/* Returns a one-byte answer; it sits beside verifyMode, whose value 2 is
   ZEL_SSL_VERIFY_ASK_CALLER. */
typedef unsigned char(ZEL_CALLBACK* TZelHttpVerifyCallback)(void* user);

/* One request header as a wide name and value. */
typedef struct TZelHttpHeader {
  const wchar_t* name;
  const wchar_t* value;
} TZelHttpHeader;

/* Options for one request; each callback pointer travels with its own user pointer, and headers
   points to headerCount entries. */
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

/* The unused byte follows the port and tunnel flag so that authMethods starts on a 4-byte
   boundary. */
typedef struct TZelHttpProxyOption {
  const wchar_t* host;
  uint16_t port;
  uint8_t tunnel;
  uint8_t unused;
  uint32_t authMethods;
  TZelHttpCredentialCallback credentialCallback;
  void* credentialUser;
} TZelHttpProxyOption;

/* What to do when the server's chain ends in an untrusted root; other values refuse. */
typedef int32_t TZelSslVerifyMode;
#define ZEL_SSL_VERIFY_ACCEPT_UNTRUSTED_ROOT 1
#define ZEL_SSL_VERIFY_ASK_CALLER 2

/* On 64-bit builds reserved fills the four bytes that alignment would otherwise leave as padding
   before the first pointer. */
typedef struct TZelHttpSslOption {
  TZelSslVerifyMode verifyMode;
  uint32_t reserved;
  const wchar_t* clientCertificateFile;
  TZelHttpPasswordCallback passwordCallback;
  void* passwordUser;
  TZelHttpVerifyCallback verifyCallback;
  void* verifyUser;
} TZelHttpSslOption;

/* One part: a wide name, file name and content type, plus a wide text and a byte block with its
   length. */
typedef struct TZelHttpMultipartPart {
  const wchar_t* name;
  const wchar_t* fileName;
  const wchar_t* contentType;
  const wchar_t* text;
  const void* data;
  uint32_t dataLength;
} TZelHttpMultipartPart;

/* 0 when the exchange completed, whatever the HTTP status; -5 when the transfer
   failed; -2 when the client certificate cannot be loaded. */
ZEL_EXTERN_C TZelResult ZEL_API ZelHttp_Get(const wchar_t* url, const wchar_t* userAgent,
                                            const TZelHttpOption* options, const TZelHttpProxyOption* proxy,
                                            const TZelHttpSslOption* ssl);
ZEL_EXTERN_C TZelResult ZEL_API ZelHttp_Post(const wchar_t* url, const wchar_t* text, const wchar_t* userAgent,
                                             const TZelHttpOption* options, const TZelHttpProxyOption* proxy,
                                             const TZelHttpSslOption* ssl);
/* The body is length bytes at data; length is a signed int, unlike the unsigned sizes elsewhere. */
ZEL_EXTERN_C TZelResult ZEL_API ZelHttp_PostBinary(const wchar_t* url, const void* data, int length,
                                                   const wchar_t* userAgent, const TZelHttpOption* options,
                                                   const TZelHttpProxyOption* proxy, const TZelHttpSslOption* ssl);
/* Sends count parts from the parts array. */
ZEL_EXTERN_C TZelResult ZEL_API ZelHttp_PostMultipart(const wchar_t* url, const TZelHttpMultipartPart* parts,
                                                      unsigned count, const wchar_t* userAgent,
                                                      const TZelHttpOption* options,
                                                      const TZelHttpProxyOption* proxy,
                                                      const TZelHttpSslOption* ssl);
