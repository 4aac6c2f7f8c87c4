#pragma once
#include <cstddef>
#include <cstdint>

namespace Kestrel::Crypto {

constexpr size_t kAes256KeySize = 32;
constexpr size_t kCounterBlockSize = 16;

// AES-256 in counter mode: the 128-bit counter block counts up as one
// big-endian number. Encrypting and decrypting are the same operation; `out`
// may be `in`.
void AesCtrTransform(const uint8_t (&key)[kAes256KeySize], const uint8_t* counterBlock, const uint8_t* in,
                     size_t size, uint8_t* out);

}  // namespace Kestrel::Crypto
