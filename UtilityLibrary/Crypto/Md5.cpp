// Computes MD5 through Crypto++'s weak-algorithm namespace, which the define before the includes
// enables; both subclasses funnel their bytes into SetDigestOf, which stores the upper-case hex as
// wide text.
#define CRYPTOPP_ENABLE_NAMESPACE_WEAK 1
#include "UtilityLibrary/Crypto/Md5.h"

#include <cryptopp/filters.h>
#include <cryptopp/hex.h>
#include <cryptopp/md5.h>

#include <cstdio>
#include <vector>

#include "UtilityLibrary/WinBase/OwnedHandle.h"

namespace Kestrel::Crypto {

void Md5::SetDigestOf(const uint8_t* data, size_t size) {
  CryptoPP::Weak::MD5 hash;
  std::string hex;
  CryptoPP::StringSource source(
      data, size, true,
      new CryptoPP::HashFilter(hash, new CryptoPP::HexEncoder(new CryptoPP::StringSink(hex), true)));
  // Hex digits are ASCII, so widening char by char is exact.
  digest_.assign(hex.begin(), hex.end());
}

bool Md5Mem::Make() {
  // A null or zero-size block fails without touching the digest.
  if (data_ == nullptr || size_ == 0) return false;
  SetDigestOf(data_, size_);
  return true;
}

bool Md5File::Make() {
  if (path_.empty()) return false;
  const WinBase::CFile file(_wfopen(path_.c_str(), L"rb"));
  if (!file) return false;
  // The whole file is buffered in memory before hashing.
  std::vector<uint8_t> content;
  uint8_t chunk[1024];
  for (;;) {
    const size_t read = std::fread(chunk, 1, sizeof(chunk), file.get());
    content.insert(content.end(), chunk, chunk + read);
    if (read < sizeof(chunk)) break;  // end of file or a read error
  }
  if (!content.empty()) SetDigestOf(content.data(), content.size());
  return true;
}

}  // namespace Kestrel::Crypto
