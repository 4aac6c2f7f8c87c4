#pragma once
#include <cstddef>
#include <string>

namespace Kestrel::Crypto {

// Base64 text of the bytes; lineLength > 0 joins lines of that many
// characters with "\n", and the text never ends with a line break.
std::string EncodeBase64(const void* data, size_t size, int lineLength);

// The bytes of a Base64 text; characters outside the alphabet are skipped.
std::string DecodeBase64(const std::string& text);

}  // namespace Kestrel::Crypto
