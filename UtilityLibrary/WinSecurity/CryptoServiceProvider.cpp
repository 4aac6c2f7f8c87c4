/*
 * Acquires the default key container of the RSA full provider, creating it when it is missing, and
 * owns the handle.
 */
#include "UtilityLibrary/WinSecurity/CryptoServiceProvider.h"

#include "UtilityLibrary/WinBase/Win32Exception.h"

namespace Kestrel::WinSecurity {

CryptoServiceProvider::CryptoServiceProvider() {
  HCRYPTPROV acquired = 0;
  // Only NTE_BAD_KEYSET from the first call leads on to the creating call; every other failure
  // throws.
  if (!CryptAcquireContextW(&acquired, nullptr, nullptr, PROV_RSA_FULL, 0) &&
      (GetLastError() != static_cast<DWORD>(NTE_BAD_KEYSET) ||
       !CryptAcquireContextW(&acquired, nullptr, nullptr, PROV_RSA_FULL, CRYPT_NEWKEYSET))) {
    throw WinBase::Win32Exception("CryptAcquireContext( CRYPT_NEWKEYSET )");
  }
  provider_.reset(acquired);
}

CryptoServiceProvider::~CryptoServiceProvider() = default;

}  // namespace Kestrel::WinSecurity
