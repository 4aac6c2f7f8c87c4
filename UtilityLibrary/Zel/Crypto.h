#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "UtilityLibrary/Interface/ZelBase.h"
#include "UtilityLibrary/ZelWinPeer/ICrypto.h"

namespace Kestrel::Zel {

struct CryptoState {
  static constexpr int32_t kNoResult = 0;
  static constexpr int32_t kEncrypting = 1;
  static constexpr int32_t kResultReady = 2;

  std::unique_ptr<ICrypto> peer;
  int32_t state = kNoResult;
  std::vector<uint8_t> result;
};

// Encrypts and decrypts with a key derived at every call from the peer's
// machine value. Stored form: a 16-byte counter block, 16 unused random
// bytes, then AES-256-CTR over [pad length P, 32-bit LE][P pad bytes][data].
class Crypto {
 public:
  // Without memory for the state record the object is still made; its
  // operations then answer ZEL_E_OUT_OF_MEMORY.
  explicit Crypto(std::unique_ptr<ICrypto> peer);
  Crypto(const Crypto&) = delete;
  Crypto& operator=(const Crypto&) = delete;
  virtual ~Crypto();

  // Library and cipher failures are thrown; the export turns them into codes.
  TZelResult Encrypt(const void* data, uint32_t size, uint32_t minimumPad, uint32_t maximumPad);
  TZelResult Decrypt(const void* data, uint32_t size);
  TZelResult GetDataSize(uint32_t& size) const;
  TZelResult GetData(void* buffer) const;

 private:
  TZelResult CheckState() const;
  void DropResult();

  CryptoState* state_ = nullptr;
};

}  // namespace Kestrel::Zel
