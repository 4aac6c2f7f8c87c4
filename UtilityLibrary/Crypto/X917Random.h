#pragma once
#include <cstddef>
#include <cstdint>

namespace Kestrel::Crypto {

// Each call makes a fresh ANSI X9.17 generator over AES, seeded from the
// system's random source.

// A number from `minimum` to `maximum` inclusive (minimum <= maximum).
uint32_t RandomBetween(uint32_t minimum, uint32_t maximum);
// `size` random bytes drawn as one block.
void RandomBlock(uint8_t* out, size_t size);
// `size` random bytes drawn one at a time.
void RandomBytesOneByOne(uint8_t* out, size_t size);

}  // namespace Kestrel::Crypto
