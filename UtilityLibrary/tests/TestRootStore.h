#pragma once
// Puts a test CA into the current user's "Root" store of the test prefix and
// takes it out again. Only the Wine prefix of the tests changes.
#include <windows.h>
#include <wincrypt.h>

#include <string>

namespace Kestrel::Testing {

// Adds (trusted) or removes every copy of (not trusted) the DER certificate;
// the store is the user's "Root" store unless named.
inline bool SetRootTrusted(const std::string& der, bool trusted, const wchar_t* storeName = L"ROOT") {
  // The registry part of the user's "Root" store: deleting through the
  // system store collection does not reach it under Wine.
  HCERTSTORE store = CertOpenStore(CERT_STORE_PROV_SYSTEM_REGISTRY_W, 0, 0, CERT_SYSTEM_STORE_CURRENT_USER, storeName);
  if (!store) return false;
  PCCERT_CONTEXT certificate = CertCreateCertificateContext(
      X509_ASN_ENCODING, reinterpret_cast<const BYTE*>(der.data()), static_cast<DWORD>(der.size()));
  bool ok = certificate != nullptr;
  if (ok && trusted) {
    ok = CertAddCertificateContextToStore(store, certificate, CERT_STORE_ADD_REPLACE_EXISTING, nullptr) != FALSE;
  } else if (ok) {
    while (PCCERT_CONTEXT found =
               CertFindCertificateInStore(store, X509_ASN_ENCODING, 0, CERT_FIND_EXISTING, certificate, nullptr)) {
      if (!CertDeleteCertificateFromStore(found)) {
        ok = false;
        break;
      }
    }
  }
  if (certificate) CertFreeCertificateContext(certificate);
  CertCloseStore(store, 0);
  return ok;
}

// The CA is trusted while the object lives.
class TrustedRoot {
 public:
  explicit TrustedRoot(std::string der) : der_(std::move(der)) { added_ = SetRootTrusted(der_, true); }
  TrustedRoot(const TrustedRoot&) = delete;
  TrustedRoot& operator=(const TrustedRoot&) = delete;
  ~TrustedRoot() { SetRootTrusted(der_, false); }
  bool Added() const { return added_; }

 private:
  std::string der_;
  bool added_ = false;
};

}  // namespace Kestrel::Testing
