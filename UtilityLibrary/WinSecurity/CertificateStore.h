#pragma once
#include <windows.h>

#include <wincrypt.h>

#include "UtilityLibrary/WinBase/OwnedHandle.h"

namespace Kestrel::WinSecurity {

// A system certificate store of the current user, opened through a provider.
class CertificateStore {
 public:
  // Throws std::invalid_argument when either argument is missing,
  // Win32Exception "CertOpenSystemStore" when the store does not open.
  CertificateStore(HCRYPTPROV provider, const wchar_t* storeName);
  CertificateStore(const CertificateStore&) = delete;
  CertificateStore& operator=(const CertificateStore&) = delete;
  virtual ~CertificateStore();

  // Adds the certificate; an equal one already there is replaced and keeps its
  // properties. Throws Win32Exception "CertAddCertificateContextToStore".
  void Add(PCCERT_CONTEXT certificate) const;

  HCERTSTORE Handle() const { return store_.get(); }

 private:
  WinBase::CertStoreHandle store_;
};

}  // namespace Kestrel::WinSecurity
