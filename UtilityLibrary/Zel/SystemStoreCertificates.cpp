/*
 * Copies the certificates of one Windows system store into an OpenSSL store. Each encoded
 * certificate is decoded with d2i_X509 and added only if IsValidNow accepts it. The local copy is
 * then freed, because X509_STORE_add_cert keeps its own reference.
 */
#include "UtilityLibrary/Zel/SystemStoreCertificates.h"

#include <windows.h>
#include <wincrypt.h>

#include "UtilityLibrary/SslSocket/CertificateCheck.h"
#include "UtilityLibrary/WinBase/OwnedHandle.h"

namespace Kestrel::Zel {

void AddSystemStoreCertificates(const wchar_t* storeName, X509_STORE* store) {
  const WinBase::CertStoreHandle system(CertOpenSystemStoreW(0, storeName));
  if (!system) return;
  for (PCCERT_CONTEXT entry = CertEnumCertificatesInStore(system.get(), nullptr); entry;
       entry = CertEnumCertificatesInStore(system.get(), entry)) {
    const unsigned char* bytes = entry->pbCertEncoded;
    X509* certificate = d2i_X509(nullptr, &bytes, static_cast<long>(entry->cbCertEncoded));
    // A certificate that does not decode is skipped; the rest of the store is still read.
    if (!certificate) continue;
    if (SslSocket::IsValidNow(certificate)) X509_STORE_add_cert(store, certificate);
    X509_free(certificate);
  }
}

}  // namespace Kestrel::Zel
