/* TLS context and connection handles with server-name indication. */
#pragma once

#include "UtilityLibrary/Interface/ZelBase.h"
#include "UtilityLibrary/Interface/ZelCertificate.h"

typedef struct TZelSsl TZelSsl;
struct ssl_st;

/* OpenSSL's server-name callback form; arg is the handle's SNI part. */
typedef int(ZEL_CALLBACK* TZelSslServerNameCallback)(struct ssl_st* ssl, int* alert, void* arg);

ZEL_EXTERN_C TZelResult ZEL_API TZelSsl_New(TZelSsl** out, int32_t failIfNoPeerCert /* BOOL */);
ZEL_EXTERN_C TZelResult ZEL_API TZelSsl_Delete(TZelSsl* handle);
ZEL_EXTERN_C TZelResult ZEL_API TZelSsl_AddCaCert(TZelSsl* handle, const struct TZelCertificate* cert);
ZEL_EXTERN_C TZelResult ZEL_API TZelSsl_UseCertificate(TZelSsl* handle, const struct TZelCertificate* pkcs12);
ZEL_EXTERN_C TZelResult ZEL_API TZelSsl_Sni_SetServerName(TZelSsl* handle, const wchar_t* name);
/* The callback stays installed until TZelSsl_Delete. */
ZEL_EXTERN_C TZelResult ZEL_API TZelSsl_Sni_SetServerNameCallback(TZelSsl* handle,
                                                                  TZelSslServerNameCallback callback);
