// The certificate family: record handles holding a PKCS#12 bundle or an X.509 certificate.
#include <winsock2.h>
#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include <openssl/x509.h>

#include "UtilityLibrary/SslSocket/SslExceptions.h"
#include "UtilityLibrary/WinBase/StringUtility.h"
#include "UtilityLibrary/Zel/CertificateRecord.h"
#include "UtilityLibrary/Zel/ExportGuard.h"
#include "UtilityLibrary/Zel/ScopedFree.h"

using Kestrel::SslSocket::Pkcs12Bundle;
using Kestrel::SslSocket::X509Holder;
using Kestrel::Zel::GuardExport;
using Kestrel::Zel::ResultError;
using Kestrel::Zel::ScopedFree;

namespace {

// Deleter for the unique_ptr below, so that the buffer X509_NAME_oneline allocates is released
// with OPENSSL_free.
struct FreeOpenSslText {
  void operator()(char* text) const { OPENSSL_free(text); }
};

// Fills a new record with what load() makes and hands it out; decoding
// failures become ZEL_E_CERTIFICATE.
template <typename Load>
TZelResult NewCertificate(const wchar_t* step, TZelCertificate** out, Load load) {
  return GuardExport(step, [&] {
    // The record starts zero-filled, so a field that load does not set stays null.
    // TZelCertificate_Delete relies on this when it deletes both fields.
    ScopedFree guard(std::calloc(1, sizeof(TZelCertificate)));
    if (!guard.get()) throw std::bad_alloc();
    auto* record = static_cast<TZelCertificate*>(guard.get());
    // Only SslException is turned into ZEL_E_CERTIFICATE. Any other exception, and the record, are
    // handled by the guard and by ScopedFree.
    try {
      load(*record);
    } catch (const Kestrel::SslSocket::SslException& error) {
      throw ResultError(ZEL_E_CERTIFICATE, error.what());
    }
    *out = static_cast<TZelCertificate*>(guard.release());
    return ZEL_OK;
  });
}

// Returns ZEL_OK, which is zero, when the arguments are usable, so callers can test the result
// directly. A type outside the range from PEM to PKCS12 is unsupported, and a PKCS#12 type without
// a password is an invalid argument.
TZelResult CheckArguments(TZelCertificate** out, int type, const void* source, const char* password) {
  if (!out || !source) return ZEL_E_INVALID_ARGUMENT;
  if (type < ZEL_CERTIFICATE_PEM || type > ZEL_CERTIFICATE_PKCS12) return ZEL_E_UNSUPPORTED;
  if (type == ZEL_CERTIFICATE_PKCS12 && !password) return ZEL_E_INVALID_ARGUMENT;
  return ZEL_OK;
}

}  // namespace

ZEL_EXTERN_C TZelResult ZEL_API TZelCertificate_NewFromFile(TZelCertificate** out, int type, FILE* stream,
                                                            const char* password) {
  if (const TZelResult check = CheckArguments(out, type, stream, password)) return check;
  return NewCertificate(L"TZelCertificate_NewFromFile", out, [&](TZelCertificate& record) {
    // At most one branch matches the checked type. Each holder is released into the record only
    // after it was fully built.
    if (type == ZEL_CERTIFICATE_PEM) record.x509 = X509Holder::PemFromFile(stream).release();
    if (type == ZEL_CERTIFICATE_DER) record.x509 = X509Holder::DerFromFile(stream).release();
    if (type == ZEL_CERTIFICATE_PKCS12) record.pkcs12 = Pkcs12Bundle::FromFile(stream, password).release();
  });
}

ZEL_EXTERN_C TZelResult ZEL_API TZelCertificate_NewFromMemory(TZelCertificate** out, int type, const void* data,
                                                              int size, const char* password) {
  if (const TZelResult check = CheckArguments(out, type, data, password)) return check;
  // A zero size is rejected here, in addition to the shared checks.
  if (size == 0) return ZEL_E_INVALID_ARGUMENT;
  return NewCertificate(L"TZelCertificate_NewFromMemory", out, [&](TZelCertificate& record) {
    if (type == ZEL_CERTIFICATE_PEM) record.x509 = X509Holder::PemFromMemory(data, size).release();
    if (type == ZEL_CERTIFICATE_DER) record.x509 = X509Holder::DerFromMemory(data, size).release();
    if (type == ZEL_CERTIFICATE_PKCS12) record.pkcs12 = Pkcs12Bundle::FromMemory(data, size, password).release();
  });
}

ZEL_EXTERN_C TZelResult ZEL_API TZelCertificate_Delete(TZelCertificate* handle) {
  if (!handle) return ZEL_E_INVALID_ARGUMENT;
  delete handle->pkcs12;
  delete handle->x509;
  std::free(handle);
  return ZEL_OK;
}

ZEL_EXTERN_C TZelResult ZEL_API TZelCertificate_GetCommonName(const TZelCertificate* handle, wchar_t* buffer,
                                                              unsigned length) {
  // The name is read only from the PKCS#12 bundle's certificate, so a handle that holds only an
  // X.509 certificate is refused with ZEL_E_INVALID_ARGUMENT.
  if (!handle || !buffer || length == 0 || !handle->pkcs12) return ZEL_E_INVALID_ARGUMENT;
  return GuardExport(L"TZelCertificate_GetCommonName", [&] {
    X509_NAME* subject = X509_get_subject_name(handle->pkcs12->Certificate());
    // The narrow buffer has length characters. X509_NAME_get_text_by_NID fills it and returns the
    // text length, or a non-positive value when there is no common name.
    std::string narrow(length, '\0');
    const int n = X509_NAME_get_text_by_NID(subject, NID_commonName, &narrow[0], static_cast<int>(length));
    if (n > 0) {
      narrow.resize(static_cast<size_t>(n));
    } else {
      // When there is no common name, the whole subject in one-line form is used instead. It must
      // be shorter than length, or the call fails with ZEL_E_FAILED.
      std::unique_ptr<char, FreeOpenSslText> oneLine(X509_NAME_oneline(subject, nullptr, 0));
      if (!oneLine || std::strlen(oneLine.get()) >= length) throw ResultError(ZEL_E_FAILED, "no name");
      narrow = oneLine.get();
    }
    // The narrow text is converted with the ANSI code page, and at most length wide characters are
    // copied into the caller's buffer.
    const std::wstring wide = Kestrel::WinBase::ToWideText(narrow, Kestrel::WinBase::kAnsiCodePage);
    std::wmemcpy(buffer, wide.data(), wide.size() < length ? wide.size() : length);
    return ZEL_OK;
  });
}
