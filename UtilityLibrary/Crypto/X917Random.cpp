/*
 * Keeps no generator between calls; each function builds its own on the stack and drops it on
 * return.
 */
#include "UtilityLibrary/Crypto/X917Random.h"

#include <cryptopp/aes.h>
#include <cryptopp/osrng.h>

namespace Kestrel::Crypto {
namespace {

using Generator = CryptoPP::AutoSeededX917RNG<CryptoPP::AES>;

}  // namespace

uint32_t RandomBetween(uint32_t minimum, uint32_t maximum) {
  Generator generator;
  return generator.GenerateWord32(minimum, maximum);
}

void RandomBlock(uint8_t* out, size_t size) {
  Generator generator;
  // Zero size skips the generator call.
  if (size != 0) generator.GenerateBlock(out, size);
}

void RandomBytesOneByOne(uint8_t* out, size_t size) {
  Generator generator;
  for (size_t i = 0; i < size; ++i) out[i] = generator.GenerateByte();
}

}  // namespace Kestrel::Crypto
