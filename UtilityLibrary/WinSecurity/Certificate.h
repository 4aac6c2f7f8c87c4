#pragma once
#include <windows.h>

#include <wincrypt.h>

#include "UtilityLibrary/WinBase/OwnedHandle.h"

namespace Kestrel::WinSecurity {

// A certificate context decoded from X.509 bytes.
class Certificate {
 public:
  // Throws std::invalid_argument when data or size is 0, Win32Exception
  // "CertCreateCertificateContext" when the bytes do not decode.
  Certificate(const void* data, DWORD dataSize);
  Certificate(const Certificate&) = delete;
  Certificate& operator=(const Certificate&) = delete;
  virtual ~Certificate();

  PCCERT_CONTEXT Context() const { return context_.get(); }

 private:
  WinBase::CertContextHandle context_;
};

}  // namespace Kestrel::WinSecurity
