/*
 * Opens a named system certificate store through a crypto provider handle and adds certificate
 * contexts to it. The store handle is owned by the member and closed when the object goes.
 */
#include "UtilityLibrary/WinSecurity/CertificateStore.h"

#include <stdexcept>

#include "UtilityLibrary/WinBase/Win32Exception.h"

namespace Kestrel::WinSecurity {

CertificateStore::CertificateStore(HCRYPTPROV provider, const wchar_t* storeName) {
  if (provider == 0 || storeName == nullptr) {
    throw std::invalid_argument("hProv and subsystemProtocol must be not null");
  }
  store_.reset(CertOpenSystemStoreW(provider, storeName));
  if (!store_) throw WinBase::Win32Exception("CertOpenSystemStore");
}

CertificateStore::~CertificateStore() = default;

void CertificateStore::Add(PCCERT_CONTEXT certificate) const {
  // The null last argument means the call returns no copy of the added context.
  if (!CertAddCertificateContextToStore(store_.get(), certificate, CERT_STORE_ADD_REPLACE_EXISTING_INHERIT_PROPERTIES,
                                        nullptr)) {
    throw WinBase::Win32Exception("CertAddCertificateContextToStore");
  }
}

}  // namespace Kestrel::WinSecurity
