// The certificate family: record handles holding a PKCS#12 bundle or an X.509 certificate.
#include <winsock2.h>
#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include <openssl/x509.h>

#include "UtilityLibrary/FrameStandIn.h"
#include "UtilityLibrary/SslSocket/SslExceptions.h"
#include "UtilityLibrary/Zel/CertificateRecord.h"

using Kestrel::SslSocket::Pkcs12Bundle;
using Kestrel::SslSocket::X509Holder;

namespace {

constexpr int kOk = 0, kUnsupported = -1, kInvalidArgument = -2, kOutOfMemory = -3, kFailed = -5,
              kCertificate = -10;

struct FreeOpenSslText {
  void operator()(char* text) const { OPENSSL_free(text); }
};

struct FreeRecord {
  void operator()(TZelCertificate* record) const { std::free(record); }
};

// Fills a new record with what load() makes and hands it out.
template <typename Load>
int NewCertificate(TZelCertificate** out, Load load) {
  std::unique_ptr<TZelCertificate, FreeRecord> record(
      static_cast<TZelCertificate*>(std::calloc(1, sizeof(TZelCertificate))));
  if (!record) return kOutOfMemory;
  try {
    load(*record);
  } catch (const Kestrel::SslSocket::SslException&) {
    return kCertificate;
  } catch (const std::bad_alloc&) {
    return kOutOfMemory;
  } catch (...) {
    return kFailed;
  }
  *out = record.release();
  return kOk;
}

int CheckArguments(TZelCertificate** out, int type, const void* source, const char* password) {
  if (!out || !source) return kInvalidArgument;
  if (type < ZEL_CERTIFICATE_PEM || type > ZEL_CERTIFICATE_PKCS12) return kUnsupported;
  if (type == ZEL_CERTIFICATE_PKCS12 && !password) return kInvalidArgument;
  return kOk;
}

}  // namespace

extern "C" {

int AMBRY_CALL TZelCertificate_NewFromFile(TZelCertificate** out, int type, FILE* stream, const char* password) {
  if (const int check = CheckArguments(out, type, stream, password)) return check;
  return NewCertificate(out, [&](TZelCertificate& record) {
    if (type == ZEL_CERTIFICATE_PEM) record.x509 = X509Holder::PemFromFile(stream).release();
    if (type == ZEL_CERTIFICATE_DER) record.x509 = X509Holder::DerFromFile(stream).release();
    if (type == ZEL_CERTIFICATE_PKCS12) record.pkcs12 = Pkcs12Bundle::FromFile(stream, password).release();
  });
}

int AMBRY_CALL TZelCertificate_NewFromMemory(TZelCertificate** out, int type, const void* data, int size,
                                             const char* password) {
  if (const int check = CheckArguments(out, type, data, password)) return check;
  if (size == 0) return kInvalidArgument;
  return NewCertificate(out, [&](TZelCertificate& record) {
    if (type == ZEL_CERTIFICATE_PEM) record.x509 = X509Holder::PemFromMemory(data, size).release();
    if (type == ZEL_CERTIFICATE_DER) record.x509 = X509Holder::DerFromMemory(data, size).release();
    if (type == ZEL_CERTIFICATE_PKCS12) record.pkcs12 = Pkcs12Bundle::FromMemory(data, size, password).release();
  });
}

int AMBRY_CALL TZelCertificate_Delete(TZelCertificate* handle) {
  if (!handle) return kInvalidArgument;
  delete handle->pkcs12;
  delete handle->x509;
  std::free(handle);
  return kOk;
}

int AMBRY_CALL TZelCertificate_GetCommonName(const TZelCertificate* handle, wchar_t* buffer, unsigned length) {
  if (!handle || !buffer || length == 0 || !handle->pkcs12) return kInvalidArgument;
  try {
    X509_NAME* subject = X509_get_subject_name(handle->pkcs12->Certificate());
    std::string narrow(length, '\0');
    const int n = X509_NAME_get_text_by_NID(subject, NID_commonName, &narrow[0], static_cast<int>(length));
    if (n > 0) {
      narrow.resize(static_cast<size_t>(n));
    } else {
      std::unique_ptr<char, FreeOpenSslText> oneLine(X509_NAME_oneline(subject, nullptr, 0));
      if (!oneLine || std::strlen(oneLine.get()) >= length) return kFailed;
      narrow = oneLine.get();
    }
    const std::wstring wide = Kestrel::Zel::ToWideText(narrow, 0);
    const size_t count = wide.size() < length ? wide.size() : length;
    std::wmemcpy(buffer, wide.data(), count);
    return kOk;
  } catch (const std::bad_alloc&) {
    return kOutOfMemory;
  } catch (...) {
    return kFailed;
  }
}

}  // extern "C"
