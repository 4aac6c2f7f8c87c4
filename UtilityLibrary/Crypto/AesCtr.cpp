/*
 * Runs AES-256 counter mode through Crypto++, keying a fresh cipher from the 32-byte key and
 * 16-byte counter block on each call.
 */
#include "UtilityLibrary/Crypto/AesCtr.h"

#include <cryptopp/aes.h>
#include <cryptopp/modes.h>

namespace Kestrel::Crypto {

void AesCtrTransform(const uint8_t (&key)[kAes256KeySize], const uint8_t* counterBlock, const uint8_t* in,
                     size_t size, uint8_t* out) {
  CryptoPP::CTR_Mode<CryptoPP::AES>::Encryption cipher;
  cipher.SetKeyWithIV(key, kAes256KeySize, counterBlock, kCounterBlockSize);
  // Empty input skips processing.
  if (size != 0) cipher.ProcessData(out, in, size);
}

}  // namespace Kestrel::Crypto
