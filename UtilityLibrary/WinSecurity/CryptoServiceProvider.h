#pragma once
#include <windows.h>

#include <wincrypt.h>

#include "UtilityLibrary/WinBase/OwnedHandle.h"

namespace Kestrel::WinSecurity {

// The default key container of the default RSA full provider, created when
// it does not exist yet.
class CryptoServiceProvider {
 public:
  // Throws Win32Exception "CryptAcquireContext( CRYPT_NEWKEYSET )".
  CryptoServiceProvider();
  CryptoServiceProvider(const CryptoServiceProvider&) = delete;
  CryptoServiceProvider& operator=(const CryptoServiceProvider&) = delete;
  virtual ~CryptoServiceProvider();

  HCRYPTPROV Handle() const { return provider_.get(); }

 private:
  WinBase::CryptProviderHandle provider_;
};

}  // namespace Kestrel::WinSecurity
