#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace Kestrel::Crypto {

// An MD5 digest as 32 upper-case hex digits; empty until one was made.
class Md5 {
 public:
  virtual ~Md5() = default;
  // Computes the digest; false when it could not be made.
  virtual bool Make() = 0;
  const std::wstring& Digest() const { return digest_; }

 protected:
  void SetDigestOf(const uint8_t* data, size_t size);

 private:
  std::wstring digest_;
};

// The caller's bytes, not a copy: they must outlive Make.
class Md5Mem : public Md5 {
 public:
  Md5Mem(const void* data, uint32_t size) : data_(static_cast<const uint8_t*>(data)), size_(size) {}
  bool Make() override;

 private:
  const uint8_t* data_;
  uint32_t size_;
};

// A file's content; an empty file leaves the digest as it was.
class Md5File : public Md5 {
 public:
  explicit Md5File(std::wstring path) : path_(std::move(path)) {}
  bool Make() override;

 private:
  std::wstring path_;
};

}  // namespace Kestrel::Crypto
