/*
 * Decodes one encoded certificate into a CryptoAPI context, which the handle member owns and
 * releases along with the object.
 */
#include "UtilityLibrary/WinSecurity/Certificate.h"

#include <stdexcept>

#include "UtilityLibrary/WinBase/Win32Exception.h"

namespace Kestrel::WinSecurity {

Certificate::Certificate(const void* data, DWORD dataSize) {
  if (data == nullptr || dataSize == 0) throw std::invalid_argument("data and dataSize must be not null");
  // Both the X.509 and the PKCS #7 encoding flags are passed, and a failure yields the null
  // context checked next.
  context_.reset(CertCreateCertificateContext(X509_ASN_ENCODING | PKCS_7_ASN_ENCODING, static_cast<const BYTE*>(data),
                                              dataSize));
  if (!context_) throw WinBase::Win32Exception("CertCreateCertificateContext");
}

Certificate::~Certificate() = default;

}  // namespace Kestrel::WinSecurity
