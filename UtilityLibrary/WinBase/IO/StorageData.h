#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace Kestrel::WinBase::IO {

// A typed value in its registry form: UInt32 as 4 little-endian bytes, texts
// in the ANSI code page with their NUL terminators, binary bytes unchanged.
class StorageData {
 public:
  enum Type : int32_t { kUInt32 = 1, kWString = 2, kMultiString = 3, kBinary = 4 };

  explicit StorageData(uint32_t value);
  explicit StorageData(const std::wstring& text);
  explicit StorageData(const std::vector<std::wstring>& texts);
  explicit StorageData(const std::vector<uint8_t>& bytes);
  virtual ~StorageData();
  StorageData(const StorageData&) = default;
  StorageData& operator=(const StorageData&) = default;

  // A value of the given type made of bytes already in registry form.
  static StorageData FromBytes(int32_t type, std::vector<uint8_t> bytes);

  int32_t GetType() const { return type_; }
  const std::vector<uint8_t>& Bytes() const { return bytes_; }

  // Each throws Win32Exception when the value holds another type.
  uint32_t AsUInt32() const;
  std::wstring AsWString() const;
  std::vector<std::wstring> AsMultiString() const;
  // Any type.
  std::vector<uint8_t> AsBinary() const { return bytes_; }

  virtual std::wstring ToString() const;

 private:
  StorageData(int32_t type, std::vector<uint8_t> bytes);

  int32_t type_;
  std::vector<uint8_t> bytes_;
};

}  // namespace Kestrel::WinBase::IO
