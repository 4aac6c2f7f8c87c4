/*
 * Wraps Crypto++'s Base64 encoder and decoder, pumping the whole input through a StringSource into
 * a string.
 */
#include "UtilityLibrary/Crypto/Base64.h"

#include <cryptopp/base64.h>
#include <cryptopp/filters.h>

namespace Kestrel::Crypto {

std::string EncodeBase64(const void* data, size_t size, int lineLength) {
  const bool breakLines = lineLength > 0;
  std::string text;
  // The 72 only fills the argument when lineLength is not positive; no breaks are inserted then.
  CryptoPP::StringSource source(
      static_cast<const CryptoPP::byte*>(data), size, true,
      new CryptoPP::Base64Encoder(new CryptoPP::StringSink(text), breakLines, breakLines ? lineLength : 72));
  // The encoder ends line-broken output with a newline; this drops it.
  if (breakLines && !text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

std::string DecodeBase64(const std::string& text) {
  std::string bytes;
  CryptoPP::StringSource source(text, true, new CryptoPP::Base64Decoder(new CryptoPP::StringSink(bytes)));
  return bytes;
}

}  // namespace Kestrel::Crypto
