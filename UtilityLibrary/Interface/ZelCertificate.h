/* X.509 certificates and PKCS#12 bundles. */
#pragma once

#include "UtilityLibrary/Interface/ZelBase.h"

#include <stdio.h>

typedef struct TZelCertificate TZelCertificate;

/* TZelCertificateType */
#define ZEL_CERTIFICATE_PEM 1
#define ZEL_CERTIFICATE_DER 2
#define ZEL_CERTIFICATE_PKCS12 3

/* The stream stays the caller's; password (ANSI) is used for PKCS#12 only. */
ZEL_EXTERN_C TZelResult ZEL_API TZelCertificate_NewFromFile(TZelCertificate** out, int type, FILE* stream,
                                                            const char* password);
ZEL_EXTERN_C TZelResult ZEL_API TZelCertificate_NewFromMemory(TZelCertificate** out, int type, const void* data,
                                                              int size, const char* password);
ZEL_EXTERN_C TZelResult ZEL_API TZelCertificate_Delete(TZelCertificate* handle);
/* PKCS#12 handles only; copies at most length characters and adds no terminator. */
ZEL_EXTERN_C TZelResult ZEL_API TZelCertificate_GetCommonName(const TZelCertificate* handle, wchar_t* buffer,
                                                              unsigned length);
