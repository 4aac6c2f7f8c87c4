/*
 * Fills a buffer with cryptographic random bytes through a CryptoAPI context that lives only for
 * one call.
 */
#include "NetworkClient/RandomBytes.h"

#include <windows.h>
#include <wincrypt.h>

namespace Kestrel::Harbor::LibHarbor {
namespace {

class CryptContext {
 public:
  CryptContext() {
    // CRYPT_VERIFYCONTEXT needs no stored key container and CRYPT_SILENT forbids any UI; a failure
    // leaves provider_ 0, which FillRandomBytes reports as false.
    if (!CryptAcquireContextW(&provider_, nullptr, nullptr, PROV_RSA_FULL, CRYPT_VERIFYCONTEXT | CRYPT_SILENT))
      provider_ = 0;
  }
  CryptContext(const CryptContext&) = delete;
  CryptContext& operator=(const CryptContext&) = delete;
  ~CryptContext() {
    if (provider_) CryptReleaseContext(provider_, 0);
  }
  HCRYPTPROV get() const { return provider_; }

 private:
  HCRYPTPROV provider_ = 0;
};

}  // namespace

bool FillRandomBytes(unsigned char* buffer, std::size_t size) {
  CryptContext context;
  return context.get() && CryptGenRandom(context.get(), static_cast<DWORD>(size), buffer);
}

}  // namespace Kestrel::Harbor::LibHarbor
