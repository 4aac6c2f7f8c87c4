// The TLS family: object handles over Kestrel::SslSocket::Ssl.
#include <string>

#include "UtilityLibrary/Interface/ZelSsl.h"
#include "UtilityLibrary/SslSocket/Ssl.h"
#include "UtilityLibrary/SslSocket/SslExceptions.h"
#include "UtilityLibrary/WinBase/StringUtility.h"
#include "UtilityLibrary/Zel/CertificateRecord.h"
#include "UtilityLibrary/Zel/ExportGuard.h"

using Kestrel::SslSocket::Ssl;
using Kestrel::Zel::GuardExport;
using Kestrel::Zel::ResultError;

namespace {

// Handles are Ssl objects cast to the opaque type: TZelSsl_New creates them with new,
// TZelSsl_Delete deletes them, and every export converts back through here.
Ssl* Object(TZelSsl* handle) { return reinterpret_cast<Ssl*>(handle); }

}  // namespace

// Any nonzero failIfNoPeerCert counts as true. Context and handle construction errors become
// ZEL_E_ENVIRONMENT, carrying either what() or the name of the failing step as the message.
ZEL_EXTERN_C TZelResult ZEL_API TZelSsl_New(TZelSsl** out, int32_t failIfNoPeerCert) {
  if (!out) return ZEL_E_INVALID_ARGUMENT;
  return GuardExport(L"TZelSsl_New", [&] {
    try {
      *out = reinterpret_cast<TZelSsl*>(new Ssl(failIfNoPeerCert != 0));
    } catch (const Kestrel::SslSocket::SslContextException& error) {
      throw ResultError(ZEL_E_ENVIRONMENT, error.what());
    } catch (const Kestrel::SslSocket::SslHandleException& error) {
      throw ResultError(ZEL_E_ENVIRONMENT, error.Step().c_str());
    }
    return ZEL_OK;
  });
}

// Runs without GuardExport. Null is rejected; otherwise the Ssl is destroyed, and the handle must
// not be used again.
ZEL_EXTERN_C TZelResult ZEL_API TZelSsl_Delete(TZelSsl* handle) {
  if (!handle) return ZEL_E_INVALID_ARGUMENT;
  delete Object(handle);
  return ZEL_OK;
}

// The certificate must carry x509 or pkcs12. When both are set, only the x509 certificate is
// added; otherwise each CA certificate in the PKCS#12 bundle is added in stack order. This call is
// not wrapped in GuardExport.
ZEL_EXTERN_C TZelResult ZEL_API TZelSsl_AddCaCert(TZelSsl* handle, const TZelCertificate* cert) {
  if (!handle || !cert || (!cert->x509 && !cert->pkcs12)) return ZEL_E_INVALID_ARGUMENT;
  Kestrel::SslSocket::SslContext& context = Object(handle)->context;
  if (cert->x509) {
    context.AddCaCertificate(cert->x509->Certificate());
  } else {
    STACK_OF(X509)* authorities = cert->pkcs12->CaCertificates();
    for (int i = 0; i < sk_X509_num(authorities); ++i) context.AddCaCertificate(sk_X509_value(authorities, i));
  }
  return ZEL_OK;
}

ZEL_EXTERN_C TZelResult ZEL_API TZelSsl_UseCertificate(TZelSsl* handle, const TZelCertificate* pkcs12) {
  // Only the pkcs12 member is used, so a certificate carrying just x509 is rejected as an invalid
  // argument.
  if (!handle || !pkcs12 || !pkcs12->pkcs12) return ZEL_E_INVALID_ARGUMENT;
  return GuardExport(L"TZelSsl_UseCertificate", [&] {
    Object(handle)->context.UseCertificate(*pkcs12->pkcs12);
    return ZEL_OK;
  });
}

ZEL_EXTERN_C TZelResult ZEL_API TZelSsl_Sni_SetServerName(TZelSsl* handle, const wchar_t* name) {
  if (!handle || !name) return ZEL_E_INVALID_ARGUMENT;
  return GuardExport(L"TZelSsl_Sni_SetServerName", [&] {
    // The name is narrowed to the ANSI code page. An empty narrow result, for example from an
    // empty name, is reported as an invalid argument rather than as a failure.
    const std::string narrow = Kestrel::WinBase::ToNarrowText(name, Kestrel::WinBase::kAnsiCodePage);
    if (narrow.empty()) return ZEL_E_INVALID_ARGUMENT;
    // A false return from SetServerName becomes ZEL_E_FAILED, with the OpenSSL call name as the
    // message.
    if (!Object(handle)->sni.SetServerName(narrow)) throw ResultError(ZEL_E_FAILED, "SSL_set_tlsext_host_name");
    return ZEL_OK;
  });
}

ZEL_EXTERN_C TZelResult ZEL_API TZelSsl_Sni_SetServerNameCallback(TZelSsl* handle,
                                                                  TZelSslServerNameCallback callback) {
  // Only the handle is checked; callback is passed through as given, null included.
  if (!handle) return ZEL_E_INVALID_ARGUMENT;
  return GuardExport(L"TZelSsl_Sni_SetServerNameCallback", [&] {
    Object(handle)->sni.SetServerNameCallback(callback);
    return ZEL_OK;
  });
}
