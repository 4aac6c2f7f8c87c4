// The TLS family: object handles over Kestrel::SslSocket::Ssl.
#include <new>
#include <string>

#include "UtilityLibrary/FrameStandIn.h"
#include "UtilityLibrary/Interface/ZelSsl.h"
#include "UtilityLibrary/SslSocket/Ssl.h"
#include "UtilityLibrary/SslSocket/SslExceptions.h"
#include "UtilityLibrary/Zel/CertificateRecord.h"

using Kestrel::SslSocket::Ssl;

namespace {

constexpr int kOk = 0, kInvalidArgument = -2, kOutOfMemory = -3, kEnvironment = -4, kFailed = -5;

Ssl* Object(TZelSsl* handle) { return reinterpret_cast<Ssl*>(handle); }

}  // namespace

extern "C" {

int AMBRY_CALL TZelSsl_New(TZelSsl** out, BOOL failIfNoPeerCert) {
  if (!out) return kInvalidArgument;
  try {
    *out = reinterpret_cast<TZelSsl*>(new Ssl(failIfNoPeerCert != FALSE));
    return kOk;
  } catch (const Kestrel::SslSocket::SslContextException&) {
    return kEnvironment;
  } catch (const Kestrel::SslSocket::SslHandleException&) {
    return kEnvironment;
  } catch (const std::bad_alloc&) {
    return kOutOfMemory;
  } catch (...) {
    return kFailed;
  }
}

int AMBRY_CALL TZelSsl_Delete(TZelSsl* handle) {
  if (!handle) return kInvalidArgument;
  delete Object(handle);
  return kOk;
}

int AMBRY_CALL TZelSsl_AddCaCert(TZelSsl* handle, const TZelCertificate* cert) {
  if (!handle || !cert || (!cert->x509 && !cert->pkcs12)) return kInvalidArgument;
  Kestrel::SslSocket::SslContext& context = Object(handle)->context;
  if (cert->x509) {
    context.AddCaCertificate(cert->x509->Certificate());
  } else {
    STACK_OF(X509)* authorities = cert->pkcs12->CaCertificates();
    for (int i = 0; i < sk_X509_num(authorities); ++i) context.AddCaCertificate(sk_X509_value(authorities, i));
  }
  return kOk;
}

int AMBRY_CALL TZelSsl_UseCertificate(TZelSsl* handle, const TZelCertificate* pkcs12) {
  if (!handle || !pkcs12 || !pkcs12->pkcs12) return kInvalidArgument;
  try {
    Object(handle)->context.UseCertificate(*pkcs12->pkcs12);
    return kOk;
  } catch (...) {
    return kFailed;
  }
}

int AMBRY_CALL TZelSsl_Sni_SetServerName(TZelSsl* handle, const wchar_t* name) {
  if (!handle || !name) return kInvalidArgument;
  try {
    const std::string narrow = Kestrel::Zel::ToNarrowText(name, 0);
    if (narrow.empty()) return kInvalidArgument;
    return Object(handle)->sni.SetServerName(narrow) ? kOk : kFailed;
  } catch (...) {
    return kFailed;
  }
}

int AMBRY_CALL TZelSsl_Sni_SetServerNameCallback(TZelSsl* handle, TZelSslServerNameCallback callback) {
  if (!handle) return kInvalidArgument;
  try {
    Object(handle)->sni.SetServerNameCallback(callback);
    return kOk;
  } catch (...) {
    return kFailed;
  }
}

}  // extern "C"
