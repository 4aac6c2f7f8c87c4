/*
 * Encrypts and decrypts caller buffers with AES-256-CTR. The key is hashed from the peer's machine
 * value on each call, and the outcome is kept in a state record allocated with the C allocator.
 * Each Encrypt or Decrypt first drops the previous result, so a call that fails leaves none
 * behind. On success the state becomes ready, and the caller reads GetDataSize and then GetData
 * into a buffer of that size.
 */
#include "UtilityLibrary/Zel/Crypto.h"

#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <string>

#include "UtilityLibrary/Crypto/AesCtr.h"
#include "UtilityLibrary/Crypto/Sha256.h"
#include "UtilityLibrary/Crypto/X917Random.h"

namespace Kestrel::Zel {
namespace {

namespace Cipher = Kestrel::Crypto;

constexpr size_t kPrefixSize = 32;       // counter block and 16 unused bytes
constexpr size_t kPadLengthSize = 4;
// Every result length must be reported through a 32-bit size.
constexpr uint64_t kLargestResult = std::numeric_limits<uint32_t>::max();

// The key lives only for one call and is wiped when it goes.
class MachineKey {
 public:
  MachineKey() = default;
  MachineKey(const MachineKey&) = delete;
  MachineKey& operator=(const MachineKey&) = delete;
  // Runs on every return path of Encrypt and Decrypt, so the key never outlives the call.
  ~MachineKey() { SecureZeroMemory(bytes_, sizeof(bytes_)); }

  // SHA-256 of the machine value in unsigned decimal digits.
  bool Derive(ICrypto& peer) {
    uint32_t value = 0;
    if (!peer.GetMachineValue(value)) return false;
    // For example, a machine value of 42 is hashed as the two bytes "42".
    const std::string digits = std::to_string(value);
    Cipher::Sha256(digits.data(), digits.size(), bytes_);
    return true;
  }
  const uint8_t (&Bytes() const)[Cipher::kAes256KeySize] { return bytes_; }

 private:
  uint8_t bytes_[Cipher::kAes256KeySize] = {};
};
static_assert(Cipher::kSha256Size == Cipher::kAes256KeySize, "the digest is the key");

uint32_t ReadLittleEndian32(const uint8_t* bytes) {
  return static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
         static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

void WriteLittleEndian32(uint32_t value, uint8_t* bytes) {
  for (int i = 0; i < 4; ++i) bytes[i] = static_cast<uint8_t>(value >> (8 * i));
}

}  // namespace

Crypto::Crypto(std::unique_ptr<ICrypto> peer) {
  void* memory = std::malloc(sizeof(CryptoState));
  // Without memory, state_ stays null and the peer is released when the parameter goes; CheckState
  // then answers out of memory.
  if (memory == nullptr) return;
  state_ = new (memory) CryptoState();
  state_->peer = std::move(peer);
}

Crypto::~Crypto() {
  if (state_ == nullptr) return;
  // The destructor is called by hand because the record was built with placement new over malloc.
  state_->~CryptoState();
  std::free(state_);
}

TZelResult Crypto::CheckState() const {
  if (state_ == nullptr) return ZEL_E_OUT_OF_MEMORY;
  if (!state_->peer) return ZEL_E_ILLEGAL_STATE;
  return ZEL_OK;
}

void Crypto::DropResult() {
  state_->state = CryptoState::kNoResult;
  // Swapping with an empty vector frees the capacity, which clear alone would keep.
  std::vector<uint8_t>().swap(state_->result);
}

TZelResult Crypto::Encrypt(const void* data, uint32_t size, uint32_t minimumPad, uint32_t maximumPad) {
  if (const TZelResult checked = CheckState(); checked != ZEL_OK) return checked;
  DropResult();
  if (data == nullptr || size == 0) return ZEL_E_INVALID_ARGUMENT;
  // This is set before the key is derived, so if a later check returns, the state is not ready and
  // GetDataSize answers ZEL_E_NO_RESULT.
  state_->state = CryptoState::kEncrypting;

  MachineKey key;
  if (!key.Derive(*state_->peer)) return ZEL_E_FAILED;
  if (maximumPad < minimumPad) return ZEL_E_INVALID_ARGUMENT;
  // Sized for the largest pad the call allows, in 64 bits.
  if (uint64_t{kPrefixSize} + kPadLengthSize + maximumPad + size > kLargestResult) return ZEL_E_INVALID_ARGUMENT;

  // Example: 10 data bytes with a pad of 5 give a 19-byte record and 51 bytes of output.
  const uint32_t padSize = Cipher::RandomBetween(minimumPad, maximumPad);
  const size_t recordSize = kPadLengthSize + size_t{padSize} + size;
  std::vector<uint8_t> output(kPrefixSize + recordSize);
  uint8_t* record = output.data() + kPrefixSize;
  WriteLittleEndian32(padSize, record);
  Cipher::RandomBlock(record + kPadLengthSize, padSize);
  std::memcpy(record + kPadLengthSize + padSize, data, size);

  // The 32-byte prefix is filled with random bytes, and its start serves as the counter block for
  // the transform.
  Cipher::RandomBytesOneByOne(output.data(), kPrefixSize);
  Cipher::AesCtrTransform(key.Bytes(), output.data(), record, recordSize, record);

  state_->result.swap(output);
  state_->state = CryptoState::kResultReady;
  return ZEL_OK;
}

TZelResult Crypto::Decrypt(const void* data, uint32_t size) {
  if (const TZelResult checked = CheckState(); checked != ZEL_OK) return checked;
  DropResult();
  if (data == nullptr || size < kPadLengthSize) return ZEL_E_INVALID_ARGUMENT;

  MachineKey key;
  if (!key.Derive(*state_->peer)) return ZEL_E_FAILED;
  if (size < kPrefixSize) return ZEL_E_FAILED;

  const auto* input = static_cast<const uint8_t*>(data);
  std::vector<uint8_t> record(size - kPrefixSize);
  // Decrypting the 51-byte example yields the 19-byte record, whose first four bytes read as 5.
  Cipher::AesCtrTransform(key.Bytes(), input, input + kPrefixSize, record.size(), record.data());

  // A damaged or foreign input may name any pad length: compare in 64 bits.
  if (record.size() < kPadLengthSize ||
      record.size() < uint64_t{kPadLengthSize} + ReadLittleEndian32(record.data())) {
    return ZEL_E_INVALID_ARGUMENT;
  }
  // Removes the 4 length bytes and the 5 pad bytes, leaving the 10 data bytes; a pad that fills
  // the whole record leaves an empty result.
  record.erase(record.begin(), record.begin() + kPadLengthSize + ReadLittleEndian32(record.data()));
  state_->result.swap(record);
  state_->state = CryptoState::kResultReady;
  return ZEL_OK;
}

TZelResult Crypto::GetDataSize(uint32_t& size) const {
  if (state_ == nullptr) return ZEL_E_OUT_OF_MEMORY;
  if (state_->state != CryptoState::kResultReady) return ZEL_E_NO_RESULT;
  // The cast cannot truncate: Encrypt caps its output at 32 bits, and Decrypt's output is shorter
  // than its 32-bit input.
  size = static_cast<uint32_t>(state_->result.size());
  return ZEL_OK;
}

TZelResult Crypto::GetData(void* buffer) const {
  if (state_ == nullptr) return ZEL_E_OUT_OF_MEMORY;
  if (state_->state != CryptoState::kResultReady) return ZEL_E_NO_RESULT;
  // The copy is skipped for an empty result, so a caller told the size is 0 need not supply a
  // buffer.
  if (!state_->result.empty()) std::memcpy(buffer, state_->result.data(), state_->result.size());
  return ZEL_OK;
}

}  // namespace Kestrel::Zel
