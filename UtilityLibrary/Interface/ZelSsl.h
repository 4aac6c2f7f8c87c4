/* TLS context and connection handles with server-name indication. */
#ifndef AMBRY_INTERFACE_ZELSSL_H
#define AMBRY_INTERFACE_ZELSSL_H

#include <windows.h>
#include <wchar.h>

#include "UtilityLibrary/Interface/ZelCertificate.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct TZelSsl TZelSsl;
struct ssl_st;

/* OpenSSL's server-name callback form; arg is the handle's SNI part. */
typedef int(__cdecl* TZelSslServerNameCallback)(struct ssl_st* ssl, int* alert, void* arg);

int AMBRY_CALL TZelSsl_New(TZelSsl** out, BOOL failIfNoPeerCert);
int AMBRY_CALL TZelSsl_Delete(TZelSsl* handle);
int AMBRY_CALL TZelSsl_AddCaCert(TZelSsl* handle, const TZelCertificate* cert);
int AMBRY_CALL TZelSsl_UseCertificate(TZelSsl* handle, const TZelCertificate* pkcs12);
int AMBRY_CALL TZelSsl_Sni_SetServerName(TZelSsl* handle, const wchar_t* name);
/* The callback stays installed until TZelSsl_Delete. */
int AMBRY_CALL TZelSsl_Sni_SetServerNameCallback(TZelSsl* handle, TZelSslServerNameCallback callback);

#ifdef __cplusplus
}
#endif

#endif
