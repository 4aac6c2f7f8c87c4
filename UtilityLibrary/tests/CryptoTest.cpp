// The encryption object with chosen machine values, against known answers
// made by the host's openssl (make-crypto-vectors.sh).
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "UtilityLibrary/Crypto/AesCtr.h"
#include "UtilityLibrary/Crypto/Sha256.h"
#include "UtilityLibrary/Zel/Crypto.h"
#include "UtilityLibrary/Zel/CryptoCell.h"
#include "UtilityLibrary/tests/TestFixtures.h"

namespace {

using Kestrel::Testing::FixturePath;
using Kestrel::Testing::ReadBytes;
using Kestrel::Zel::Crypto;
using Kestrel::Zel::ICrypto;
using Bytes = std::vector<uint8_t>;

// The machine value the known-answer stored form was made for.
constexpr uint32_t kVectorMachineValue = 305419896;

// The test's seam for the machine value: a fixed number, a failure, or a throw.
class FixedMachineValue : public ICrypto {
 public:
  enum class Mode { kValue, kFails, kThrows };
  // Mode chooses whether GetMachineValue returns value_, reports failure, or throws.
  explicit FixedMachineValue(uint32_t value, Mode mode = Mode::kValue) : value_(value), mode_(mode) {}
  bool GetMachineValue(uint32_t& value) override {
    // Throws before touching value. kFails returns false and leaves value unchanged.
    if (mode_ == Mode::kThrows) throw std::runtime_error("machine value unreadable");
    if (mode_ == Mode::kFails) return false;
    value = value_;
    return true;
  }

 private:
  uint32_t value_;
  Mode mode_;
};

std::unique_ptr<Crypto> CryptoFor(uint32_t value, FixedMachineValue::Mode mode = FixedMachineValue::Mode::kValue) {
  // The Crypto takes ownership of the peer through the unique_ptr.
  return std::make_unique<Crypto>(std::make_unique<FixedMachineValue>(value, mode));
}

Bytes Vector(const wchar_t* name) {
  const std::string bytes = ReadBytes(FixturePath(L"crypto", name));
  return Bytes(bytes.begin(), bytes.end());
}

// Two-step read of size and then bytes; the tests below check empty results separately.
Bytes Result(const Crypto& crypto) {
  uint32_t size = 0;
  EXPECT_EQ(crypto.GetDataSize(size), 0);
  Bytes result(size);
  EXPECT_EQ(crypto.GetData(result.data()), 0);
  return result;
}

bool HasNoResult(const Crypto& crypto) {
  uint32_t size = 0;
  // A one-byte buffer, so GetData is never handed a null pointer.
  Bytes buffer(1);
  return crypto.GetDataSize(size) == ZEL_E_NO_RESULT && crypto.GetData(buffer.data()) == ZEL_E_NO_RESULT;
}

// A stored form whose plaintext record is chosen freely, damaged ones included.
Bytes Seal(uint32_t machineValue, const Bytes& record) {
  // The key is the SHA-256 of the value's decimal digits; for example, 42 is hashed as the two
  // characters "42".
  const std::string digits = std::to_string(machineValue);
  uint8_t key[Kestrel::Crypto::kSha256Size];
  Kestrel::Crypto::Sha256(digits.data(), digits.size(), key);
  // 32 header bytes of 0x3c. The leading 16 act as the counter passed to AesCtrTransform, and the
  // record is encrypted from byte 32. A 10-byte record gives 42 bytes.
  Bytes sealed(32 + record.size(), 0x3c);
  Kestrel::Crypto::AesCtrTransform(key, sealed.data(), record.data(), record.size(), sealed.data() + 32);
  return sealed;
}

Bytes RecordWithPadLength(uint32_t padLength, size_t followingBytes) {
  // The pad length comes first as 4 little-endian bytes, so 5 gives 05 00 00 00. It is followed by
  // followingBytes bytes of 0x61.
  Bytes record{static_cast<uint8_t>(padLength), static_cast<uint8_t>(padLength >> 8),
               static_cast<uint8_t>(padLength >> 16), static_cast<uint8_t>(padLength >> 24)};
  record.resize(4 + followingBytes, 0x61);
  return record;
}

TEST(CryptoKnownAnswer, CounterModeMatchesOpenssl) {
  const Bytes key = Vector(L"aes256ctr.key");
  const Bytes counter = Vector(L"aes256ctr.counter");
  const Bytes plain = Vector(L"aes256ctr.plain");
  const Bytes expected = Vector(L"aes256ctr.cipher");
  ASSERT_EQ(key.size(), 32u);
  ASSERT_EQ(counter.size(), 16u);
  // More than 64 bytes covers several 16-byte blocks, so the counter must advance correctly from
  // block to block.
  ASSERT_GT(plain.size(), 64u);
  ASSERT_EQ(expected.size(), plain.size());
  uint8_t keyBytes[32];
  std::memcpy(keyBytes, key.data(), 32);

  Bytes cipher(plain.size());
  Kestrel::Crypto::AesCtrTransform(keyBytes, counter.data(), plain.data(), plain.size(), cipher.data());
  EXPECT_EQ(cipher, expected);
  // In place, and back again.
  Kestrel::Crypto::AesCtrTransform(keyBytes, counter.data(), cipher.data(), cipher.size(), cipher.data());
  EXPECT_EQ(cipher, plain);
}

TEST(CryptoKnownAnswer, StoredFormMadeElsewhereDecrypts) {
  auto crypto = CryptoFor(kVectorMachineValue);
  const Bytes sealed = Vector(L"machine-bound.bin");
  ASSERT_EQ(crypto->Decrypt(sealed.data(), static_cast<uint32_t>(sealed.size())), 0);
  EXPECT_EQ(Result(*crypto), Vector(L"machine-bound.data"));
}

TEST(CryptoKnownAnswer, ForeignMachineValueFailsOrGivesOtherData) {
  const Bytes sealed = Vector(L"machine-bound.bin");
  const Bytes data = Vector(L"machine-bound.data");
  // A wrong key garbles the record. The garbled record is either refused, with no result left, or
  // decrypts to other data; it must never yield the original.
  for (const uint32_t foreign : {0u, 1u, kVectorMachineValue - 1, kVectorMachineValue + 1, 4294967295u}) {
    auto crypto = CryptoFor(foreign);
    const TZelResult result = crypto->Decrypt(sealed.data(), static_cast<uint32_t>(sealed.size()));
    if (result == 0) {
      EXPECT_NE(Result(*crypto), data) << foreign;
    } else {
      EXPECT_EQ(result, ZEL_E_INVALID_ARGUMENT) << foreign;
      EXPECT_TRUE(HasNoResult(*crypto)) << foreign;
    }
  }
}

TEST(CryptoMachineValue, RoundTripNeedsTheSameValue) {
  const std::string data = "machine-bound secret";
  auto writer = CryptoFor(7);
  // The pad range 3 to 9 checks that a padded record round-trips with the same machine value.
  ASSERT_EQ(writer->Encrypt(data.data(), static_cast<uint32_t>(data.size()), 3, 9), 0);
  const Bytes sealed = Result(*writer);

  auto same = CryptoFor(7);
  ASSERT_EQ(same->Decrypt(sealed.data(), static_cast<uint32_t>(sealed.size())), 0);
  EXPECT_EQ(Result(*same), Bytes(data.begin(), data.end()));

  for (const uint32_t foreign : {70u, 8u, 0u}) {
    auto other = CryptoFor(foreign);
    const TZelResult result = other->Decrypt(sealed.data(), static_cast<uint32_t>(sealed.size()));
    if (result == 0) {
      EXPECT_NE(Result(*other), Bytes(data.begin(), data.end())) << foreign;
    } else {
      EXPECT_TRUE(result == ZEL_E_INVALID_ARGUMENT && HasNoResult(*other)) << foreign;
    }
  }
}

TEST(CryptoMachineValue, UnavailableValueFailsBothWays) {
  // When the machine value cannot be read, both directions fail with ZEL_E_FAILED and leave no
  // result.
  auto crypto = CryptoFor(0, FixedMachineValue::Mode::kFails);
  const Bytes sealed = Vector(L"machine-bound.bin");
  EXPECT_EQ(crypto->Encrypt("x", 1, 0, 0), ZEL_E_FAILED);
  EXPECT_TRUE(HasNoResult(*crypto));
  EXPECT_EQ(crypto->Decrypt(sealed.data(), static_cast<uint32_t>(sealed.size())), ZEL_E_FAILED);
  EXPECT_TRUE(HasNoResult(*crypto));
}

// The pad length field of a damaged or foreign record, against what the
// record holds after it; none may wrap in 32 bits.
TEST(CryptoDamagedInput, PadLongerThanTheRecordFailsAndLeavesNoResult) {
  struct Case {
    uint32_t padLength;
    size_t following;
  };
  const Case cases[] = {
      {5, 4},            // one byte more than held
      {0xFFFFFFFFu, 8},  // 4 + P wraps to 3 in 32 bits
      {0xFFFFFFFCu, 8},  // 4 + P wraps to 0 in 32 bits
      {0x80000000u, 0},
  };
  for (const Case& item : cases) {
    // Each case first encrypts successfully, so the refusal must also clear that earlier result.
    auto crypto = CryptoFor(42);
    ASSERT_EQ(crypto->Encrypt("earlier", 7, 0, 0), 0);
    // The last case declares 0x80000000 pad bytes when nothing at all follows the length field.
    const Bytes sealed = Seal(42, RecordWithPadLength(item.padLength, item.following));
    EXPECT_EQ(crypto->Decrypt(sealed.data(), static_cast<uint32_t>(sealed.size())), ZEL_E_INVALID_ARGUMENT)
        << item.padLength;
    EXPECT_TRUE(HasNoResult(*crypto)) << item.padLength;
  }
}

TEST(CryptoDamagedInput, RecordOfOnlyPadGivesAnEmptyResult) {
  auto crypto = CryptoFor(42);
  // Pad length 6 with exactly 6 following bytes: the whole record is pad, so the data is empty.
  const Bytes sealed = Seal(42, RecordWithPadLength(6, 6));
  ASSERT_EQ(crypto->Decrypt(sealed.data(), static_cast<uint32_t>(sealed.size())), 0);
  // Preset to 99, so a result of 0 proves that GetDataSize wrote it.
  uint32_t size = 99;
  EXPECT_EQ(crypto->GetDataSize(size), 0);
  EXPECT_EQ(size, 0u);
  uint8_t untouched = 0x77;
  // An empty result still succeeds, and GetData writes no byte.
  EXPECT_EQ(crypto->GetData(&untouched), 0);
  EXPECT_EQ(untouched, 0x77);
}

TEST(CryptoExportBoundary, ExceptionOfThePeerBecomesAFailure) {
  // Wraps a Crypto directly in a stack cell. An exception from the peer becomes ZEL_E_FAILED at
  // the exported boundary and leaves no result.
  TZelCrypto cell{new Crypto(std::make_unique<FixedMachineValue>(0, FixedMachineValue::Mode::kThrows))};
  const Bytes sealed = Vector(L"machine-bound.bin");
  EXPECT_EQ(TZelCrypto_Encrypt(&cell, "x", 1, 0, 0), ZEL_E_FAILED);
  EXPECT_EQ(TZelCrypto_Decrypt(&cell, sealed.data(), static_cast<uint32_t>(sealed.size())), ZEL_E_FAILED);
  uint32_t size = 0;
  EXPECT_EQ(TZelCrypto_GetDataSize(&cell, &size), ZEL_E_NO_RESULT);
  // The cell is on the stack and not from TZelCrypto_New, so only its object is deleted, directly.
  delete cell.object;
}

TEST(CryptoExportBoundary, NoPeerIsAnIllegalState) {
  TZelCrypto cell{new Crypto(nullptr)};
  EXPECT_EQ(TZelCrypto_Encrypt(&cell, "x", 1, 0, 0), ZEL_E_ILLEGAL_STATE);
  // 4 bytes passes the size check (see ShortInputsFailAndLeaveNoResult), so the missing peer is
  // what gets reported.
  EXPECT_EQ(TZelCrypto_Decrypt(&cell, "xxxx", 4), ZEL_E_ILLEGAL_STATE);
  delete cell.object;
}

// The exported family takes the serial number of the system folder's volume.
TEST(CryptoExportBoundary, ExportKeyComesFromTheSystemVolumeSerial) {
  wchar_t system[MAX_PATH] = {};
  // More than 2 characters means the path goes beyond a drive letter and colon; root becomes that
  // drive's root, for example "C:\".
  ASSERT_GT(GetSystemDirectoryW(system, MAX_PATH), 2u);
  const wchar_t root[] = {system[0], L':', L'\\', 0};
  DWORD serial = 0;
  ASSERT_TRUE(GetVolumeInformationW(root, nullptr, 0, &serial, nullptr, nullptr, nullptr, 0));

  TZelCrypto* exported = nullptr;
  ASSERT_EQ(TZelCrypto_New(&exported), 0);
  const std::string data = "bound to this volume";
  ASSERT_EQ(TZelCrypto_Encrypt(exported, data.data(), static_cast<uint32_t>(data.size()), 1, 4), 0);
  uint32_t size = 0;
  ASSERT_EQ(TZelCrypto_GetDataSize(exported, &size), 0);
  Bytes sealed(size);
  ASSERT_EQ(TZelCrypto_GetData(exported, sealed.data()), 0);
  EXPECT_EQ(TZelCrypto_Delete(exported), 0);

  // Decrypting with a Crypto given the volume serial proves that the exported family uses that
  // serial as its machine value.
  auto crypto = CryptoFor(serial);
  ASSERT_EQ(crypto->Decrypt(sealed.data(), size), 0);
  EXPECT_EQ(Result(*crypto), Bytes(data.begin(), data.end()));
}

}  // namespace
