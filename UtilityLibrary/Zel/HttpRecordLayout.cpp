// The HTTP option records are shared with the programs that fill them: their
// 32-bit layout is fixed.
#include <cstddef>

#include "UtilityLibrary/Interface/ZelHttp.h"

#if defined(__i386__) || defined(_M_IX86)
// On 32-bit x86 each pointer takes four bytes, so the header record is its two string pointers
// back to back. A change to any field fails these checks instead of breaking the programs that
// fill the records.
static_assert(sizeof(TZelHttpHeader) == 8);
static_assert(offsetof(TZelHttpHeader, value) == 4);

// These are sixteen four-byte fields in declared order, 16 × 4 = 64 bytes, with no padding.
static_assert(sizeof(TZelHttpOption) == 64);
static_assert(offsetof(TZelHttpOption, timeoutMs) == 0);
static_assert(offsetof(TZelHttpOption, hostName) == 4);
static_assert(offsetof(TZelHttpOption, contentType) == 8);
static_assert(offsetof(TZelHttpOption, cookie) == 12);
static_assert(offsetof(TZelHttpOption, outputFile) == 16);
static_assert(offsetof(TZelHttpOption, headers) == 20);
static_assert(offsetof(TZelHttpOption, headerCount) == 24);
static_assert(offsetof(TZelHttpOption, progressCallback) == 28);
static_assert(offsetof(TZelHttpOption, progressUser) == 32);
static_assert(offsetof(TZelHttpOption, traceCallback) == 36);
static_assert(offsetof(TZelHttpOption, traceUser) == 40);
static_assert(offsetof(TZelHttpOption, authMethods) == 44);
static_assert(offsetof(TZelHttpOption, credentialCallback) == 48);
static_assert(offsetof(TZelHttpOption, credentialUser) == 52);
static_assert(offsetof(TZelHttpOption, responseCallback) == 56);
static_assert(offsetof(TZelHttpOption, responseUser) == 60);

// The port takes the two bytes from offset 4 to 6, and the tunnel flag sits in the two bytes
// before authMethods at 8.
static_assert(sizeof(TZelHttpProxyOption) == 20);
static_assert(offsetof(TZelHttpProxyOption, host) == 0);
static_assert(offsetof(TZelHttpProxyOption, port) == 4);
static_assert(offsetof(TZelHttpProxyOption, tunnel) == 6);
static_assert(offsetof(TZelHttpProxyOption, authMethods) == 8);
static_assert(offsetof(TZelHttpProxyOption, credentialCallback) == 12);
static_assert(offsetof(TZelHttpProxyOption, credentialUser) == 16);

// These are seven four-byte fields, 7 × 4 = 28.
static_assert(sizeof(TZelHttpSslOption) == 28);
static_assert(offsetof(TZelHttpSslOption, verifyMode) == 0);
static_assert(offsetof(TZelHttpSslOption, reserved) == 4);
static_assert(offsetof(TZelHttpSslOption, clientCertificateFile) == 8);
static_assert(offsetof(TZelHttpSslOption, passwordCallback) == 12);
static_assert(offsetof(TZelHttpSslOption, passwordUser) == 16);
static_assert(offsetof(TZelHttpSslOption, verifyCallback) == 20);
static_assert(offsetof(TZelHttpSslOption, verifyUser) == 24);

// The name comes first at offset 0, and six four-byte fields make 24 bytes.
static_assert(sizeof(TZelHttpMultipartPart) == 24);
static_assert(offsetof(TZelHttpMultipartPart, fileName) == 4);
static_assert(offsetof(TZelHttpMultipartPart, contentType) == 8);
static_assert(offsetof(TZelHttpMultipartPart, text) == 12);
static_assert(offsetof(TZelHttpMultipartPart, data) == 16);
static_assert(offsetof(TZelHttpMultipartPart, dataLength) == 20);
#endif
