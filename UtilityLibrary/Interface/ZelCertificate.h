/* X.509 certificates and PKCS#12 bundles. */
#ifndef AMBRY_INTERFACE_ZELCERTIFICATE_H
#define AMBRY_INTERFACE_ZELCERTIFICATE_H

#include <stdio.h>
#include <wchar.h>

#ifdef __cplusplus
extern "C" {
#endif

#ifndef AMBRY_CALL
#define AMBRY_CALL __stdcall
#endif

typedef struct TZelCertificate TZelCertificate;

/* TZelCertificateType */
#define ZEL_CERTIFICATE_PEM 1
#define ZEL_CERTIFICATE_DER 2
#define ZEL_CERTIFICATE_PKCS12 3

/* stream stays the caller's; password (ANSI) is used for PKCS#12 only. */
int AMBRY_CALL TZelCertificate_NewFromFile(TZelCertificate** out, int type, FILE* stream, const char* password);
int AMBRY_CALL TZelCertificate_NewFromMemory(TZelCertificate** out, int type, const void* data, int size,
                                             const char* password);
int AMBRY_CALL TZelCertificate_Delete(TZelCertificate* handle);
/* PKCS#12 handles only; copies at most length characters and adds no terminator. */
int AMBRY_CALL TZelCertificate_GetCommonName(const TZelCertificate* handle, wchar_t* buffer, unsigned length);

#ifdef __cplusplus
}
#endif

#endif
