// The TZelCrypto family through Ambry.dll's import library, on this PC's key.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "UtilityLibrary/Ambry.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Owns one exported crypto handle: New in the constructor, Delete in the destructor. Delete is
// called only when the handle is non-null.
class CryptoHandle {
 public:
  CryptoHandle() { EXPECT_EQ(TZelCrypto_New(&handle_), 0); }
  ~CryptoHandle() {
    if (handle_) {
      EXPECT_EQ(TZelCrypto_Delete(handle_), 0);
    }
  }
  TZelCrypto* get() const { return handle_; }

  // The data length is narrowed to 32 bits, as the exported functions take it.
  TZelResult Encrypt(const Bytes& data, uint32_t minimumPad, uint32_t maximumPad) {
    return TZelCrypto_Encrypt(handle_, data.data(), static_cast<uint32_t>(data.size()), minimumPad, maximumPad);
  }
  TZelResult Decrypt(const Bytes& data) {
    return TZelCrypto_Decrypt(handle_, data.data(), static_cast<uint32_t>(data.size()));
  }
  // Reads the result in two steps, the size and then the bytes. For an empty result the vector's
  // data() may be null, which GetData refuses, so the one-byte spare_ is passed instead.
  Bytes Result() const {
    uint32_t size = 0;
    EXPECT_EQ(TZelCrypto_GetDataSize(handle_, &size), 0);
    Bytes result(size);
    EXPECT_EQ(TZelCrypto_GetData(handle_, result.data() ? result.data() : &spare_), 0);
    return result;
  }
  // Both queries must report ZEL_E_NO_RESULT. The non-null buffer keeps GetData's null check from
  // answering first.
  bool HasNoResult() const {
    uint32_t size = 0;
    uint8_t buffer[4];
    return TZelCrypto_GetDataSize(handle_, &size) == ZEL_E_NO_RESULT &&
           TZelCrypto_GetData(handle_, buffer) == ZEL_E_NO_RESULT;
  }

 private:
  TZelCrypto* handle_ = nullptr;
  mutable uint8_t spare_ = 0;
};

Bytes Text(const std::string& text) { return Bytes(text.begin(), text.end()); }

// Uses a fresh handle, so the sealed form is the only result it reads.
Bytes Sealed(const Bytes& data, uint32_t minimumPad, uint32_t maximumPad) {
  CryptoHandle crypto;
  EXPECT_EQ(crypto.Encrypt(data, minimumPad, maximumPad), 0);
  return crypto.Result();
}

TEST(CryptoExport, NoResultRightAfterNew) {
  CryptoHandle crypto;
  EXPECT_TRUE(crypto.HasNoResult());
}

TEST(CryptoExport, NullArgumentsAreRefused) {
  CryptoHandle crypto;
  uint32_t size = 0;
  uint8_t buffer[4];
  EXPECT_EQ(TZelCrypto_New(nullptr), ZEL_E_INVALID_ARGUMENT);
  EXPECT_EQ(TZelCrypto_Delete(nullptr), ZEL_E_INVALID_ARGUMENT);
  EXPECT_EQ(TZelCrypto_Encrypt(nullptr, "x", 1, 0, 0), ZEL_E_INVALID_ARGUMENT);
  EXPECT_EQ(TZelCrypto_Encrypt(crypto.get(), nullptr, 1, 0, 0), ZEL_E_INVALID_ARGUMENT);
  // A zero data length is refused like a null pointer, so nothing can be encrypted without at
  // least one byte.
  EXPECT_EQ(TZelCrypto_Encrypt(crypto.get(), "x", 0, 0, 0), ZEL_E_INVALID_ARGUMENT);
  EXPECT_EQ(TZelCrypto_Decrypt(nullptr, "xxxx", 4), ZEL_E_INVALID_ARGUMENT);
  EXPECT_EQ(TZelCrypto_Decrypt(crypto.get(), nullptr, 40), ZEL_E_INVALID_ARGUMENT);
  EXPECT_EQ(TZelCrypto_GetDataSize(nullptr, &size), ZEL_E_INVALID_ARGUMENT);
  EXPECT_EQ(TZelCrypto_GetDataSize(crypto.get(), nullptr), ZEL_E_INVALID_ARGUMENT);
  EXPECT_EQ(TZelCrypto_GetData(nullptr, buffer), ZEL_E_INVALID_ARGUMENT);
  EXPECT_EQ(TZelCrypto_GetData(crypto.get(), nullptr), ZEL_E_INVALID_ARGUMENT);
}

TEST(CryptoExport, OutputLengthFollowsThePadRange) {
  // For this 17-byte data, the expected length is 36 + pad + 17. With pads 10 to 20, that gives 63
  // to 73.
  const Bytes data = Text("0123456789abcdefX");  // 17 bytes: more than one block
  struct Case {
    uint32_t minimumPad, maximumPad;
  };
  for (const Case& item : {Case{0, 0}, Case{10, 10}, Case{0, 1}, Case{10, 20}}) {
    std::set<size_t> lengths;
    // 200 rounds per range, so that both the shortest and the longest length turn up. Each sealed
    // form must also decrypt back to the data on the same handle.
    for (int round = 0; round < 200; ++round) {
      CryptoHandle crypto;
      ASSERT_EQ(crypto.Encrypt(data, item.minimumPad, item.maximumPad), 0);
      const Bytes sealed = crypto.Result();
      lengths.insert(sealed.size());
      ASSERT_EQ(crypto.Decrypt(sealed), 0);
      ASSERT_EQ(crypto.Result(), data);
    }
    // A std::set is ordered, so begin is the shortest length seen and rbegin the longest.
    EXPECT_EQ(*lengths.begin(), 36 + item.minimumPad + data.size()) << item.minimumPad;
    EXPECT_EQ(*lengths.rbegin(), 36 + item.maximumPad + data.size()) << item.maximumPad;
    if (item.minimumPad != item.maximumPad) {
      EXPECT_GT(lengths.size(), 1u);
    }
  }
}

TEST(CryptoExport, RoundTripsOfManySizesOnOneHandle) {
  CryptoHandle crypto;
  // The sizes sit around 16-byte boundaries and above 65535. Each Encrypt or Decrypt on the one
  // handle replaces the previous result.
  for (const size_t size : {1, 3, 15, 16, 17, 255, 4096, 70000}) {
    Bytes data(size);
    // The fill depends on size, so two sizes never share content.
    for (size_t i = 0; i < size; ++i) data[i] = static_cast<uint8_t>(i * 7 + size);
    ASSERT_EQ(crypto.Encrypt(data, 0, 64), 0) << size;
    const Bytes sealed = crypto.Result();
    ASSERT_EQ(crypto.Decrypt(sealed), 0) << size;
    EXPECT_EQ(crypto.Result(), data) << size;
  }
}

TEST(CryptoExport, TwoEncryptionsOfTheSameDataDiffer) {
  const Bytes data = Text("the same data twice");
  const Bytes first = Sealed(data, 8, 8);
  const Bytes second = Sealed(data, 8, 8);
  ASSERT_EQ(first.size(), second.size());
  EXPECT_NE(first, second);
  // Equal data and equal pads still give different leading 16 bytes and a different encrypted part
  // from byte 32 on.
  EXPECT_NE(Bytes(first.begin(), first.begin() + 16), Bytes(second.begin(), second.begin() + 16));
  EXPECT_NE(Bytes(first.begin() + 32, first.end()), Bytes(second.begin() + 32, second.end()));
}

TEST(CryptoExport, PadRangesThatCannotWorkLeaveNoResult) {
  struct Case {
    uint32_t dataSize, minimumPad, maximumPad;
  };
  // 36 + 0xFFFFFFFF + 1 wraps past 32 bits. 36 + (0xFFFFFFFF - 36) + 1 equals 2^32, one past the
  // largest size. 36 + 0xFFFFFFF0 + 0x10000 also wraps.
  const Case cases[] = {
      {5, 11, 10},                    // minimum above maximum
      {1, 0, 0xFFFFFFFFu},            // 36 + P + N past 32 bits
      {1, 0, 0xFFFFFFFFu - 36},       // one byte past the largest output
      {0x10000, 0, 0xFFFFFFF0u},
  };
  for (const Case& item : cases) {
    CryptoHandle crypto;
    // A successful earlier encryption makes the check meaningful: the refused call must also
    // discard the old result.
    ASSERT_EQ(crypto.Encrypt(Text("earlier"), 0, 0), 0);
    const Bytes data(item.dataSize, 0x42);
    EXPECT_EQ(crypto.Encrypt(data, item.minimumPad, item.maximumPad), ZEL_E_INVALID_ARGUMENT) << item.maximumPad;
    EXPECT_TRUE(crypto.HasNoResult()) << item.maximumPad;
  }
}

TEST(CryptoExport, ShortInputsFailAndLeaveNoResult) {
  const Bytes sealed = Sealed(Text("short inputs"), 0, 0);
  for (size_t size = 0; size < 36; ++size) {
    CryptoHandle crypto;
    ASSERT_EQ(crypto.Encrypt(Text("earlier"), 0, 0), 0);
    // Truncations of a valid sealed form. Under 4 bytes, or 32 to 35, is refused as an argument; 4
    // to 31 bytes fails. For example, 3 gives ZEL_E_INVALID_ARGUMENT, 20 gives ZEL_E_FAILED and 33
    // gives ZEL_E_INVALID_ARGUMENT.
    const TZelResult expected = size < 4 || size >= 32 ? ZEL_E_INVALID_ARGUMENT : ZEL_E_FAILED;
    EXPECT_EQ(TZelCrypto_Decrypt(crypto.get(), sealed.data(), static_cast<uint32_t>(size)), expected) << size;
    EXPECT_TRUE(crypto.HasNoResult()) << size;
  }
}

TEST(CryptoExport, DamagedInputsNeverCrash) {
  const Bytes data = Text("a record to damage, long enough for several blocks");
  const Bytes sealed = Sealed(data, 4, 4);
  for (size_t at = 0; at < sealed.size(); ++at) {
    Bytes damaged = sealed;
    // Flips the top bit of one byte at a time. With a pad of 4, bytes 36 to 39 are the pad.
    damaged[at] ^= 0x80;
    CryptoHandle crypto;
    const TZelResult result = crypto.Decrypt(damaged);
    if ((at >= 16 && at < 32) || (at >= 36 && at < 40)) {
      // The unused random bytes and the pad carry nothing.
      ASSERT_EQ(result, 0) << at;
      EXPECT_EQ(crypto.Result(), data) << at;
    } else if (result == 0) {
      EXPECT_NE(crypto.Result(), data) << at;
    } else {
      EXPECT_EQ(result, ZEL_E_INVALID_ARGUMENT) << at;
      EXPECT_TRUE(crypto.HasNoResult()) << at;
    }
  }
}

}  // namespace
