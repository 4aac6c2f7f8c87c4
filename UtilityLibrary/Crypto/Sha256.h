/*
 * Declares a one-shot SHA-256 into a fixed 32-byte array.
 */
#pragma once
#include <cstddef>
#include <cstdint>

namespace Kestrel::Crypto {

constexpr size_t kSha256Size = 32;

void Sha256(const void* data, size_t size, uint8_t (&digest)[kSha256Size]);

}  // namespace Kestrel::Crypto
