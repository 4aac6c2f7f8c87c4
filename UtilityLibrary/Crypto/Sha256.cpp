/*
 * Computes a one-shot SHA-256 digest with Crypto++, writing 32 bytes into the caller's array.
 */
#include "UtilityLibrary/Crypto/Sha256.h"

#include <cryptopp/sha.h>

namespace Kestrel::Crypto {

void Sha256(const void* data, size_t size, uint8_t (&digest)[kSha256Size]) {
  CryptoPP::SHA256 hash;
  hash.CalculateDigest(digest, static_cast<const CryptoPP::byte*>(data), size);
}

}  // namespace Kestrel::Crypto
