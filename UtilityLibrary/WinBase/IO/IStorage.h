#pragma once
#include <map>
#include <string>
#include <vector>

#include "UtilityLibrary/WinBase/IO/StorageData.h"

namespace Kestrel::WinBase::IO {

// A key/value store addressed by a path.
class IStorage {
 public:
  virtual ~IStorage();

  virtual bool DeleteValue(const std::wstring& name) = 0;
  virtual bool DeleteKey(const std::wstring& subKey, bool recursive) = 0;
  virtual bool HasValue(const std::wstring& name) = 0;
  virtual bool HasKey(const std::wstring& subKey) = 0;
  virtual std::vector<std::wstring> GetValueNames(const std::wstring& subKey) = 0;
  virtual std::vector<std::wstring> GetKeyNames(const std::wstring& subKey) = 0;
  virtual bool IsOpen() const = 0;
  virtual StorageData Read(const std::wstring& name, const StorageData& defaultValue) = 0;
  // Writes every entry in key order; the first exception ends it.
  virtual void WriteAll(const std::map<std::wstring, StorageData>& values);
  virtual void Write(const std::wstring& name, const StorageData& value) = 0;
  virtual std::wstring GetPath() const = 0;
  virtual bool Close() = 0;
};

}  // namespace Kestrel::WinBase::IO
