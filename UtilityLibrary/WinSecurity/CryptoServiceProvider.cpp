#include "UtilityLibrary/WinSecurity/CryptoServiceProvider.h"

#include "UtilityLibrary/WinBase/Win32Exception.h"

namespace Kestrel::WinSecurity {

CryptoServiceProvider::CryptoServiceProvider() : provider_(0) {
  if (CryptAcquireContextW(&provider_, nullptr, nullptr, PROV_RSA_FULL, 0)) return;
  if (GetLastError() == static_cast<DWORD>(NTE_BAD_KEYSET) &&
      CryptAcquireContextW(&provider_, nullptr, nullptr, PROV_RSA_FULL, CRYPT_NEWKEYSET)) {
    return;
  }
  throw WinBase::Win32Exception("CryptAcquireContext( CRYPT_NEWKEYSET )");
}

CryptoServiceProvider::~CryptoServiceProvider() { CryptReleaseContext(provider_, 0); }

}  // namespace Kestrel::WinSecurity
