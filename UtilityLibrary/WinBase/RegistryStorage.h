#pragma once
#include <windows.h>

#include <string>
#include <vector>

#include "UtilityLibrary/WinBase/IO/IStorage.h"
#include "UtilityLibrary/WinBase/OwnedHandle.h"

namespace Kestrel::WinBase {

// The separator of registry path pieces.
extern const std::wstring kRegistryPathSeparator;

// "ROOT\sub\key": the root by its full name or abbreviation ("HKLM", "HCU",
// ...); one trailing separator is dropped. False for an unknown root, a
// missing sub-key path or an empty piece.
bool ParseRegistryPath(const std::wstring& path, HKEY& root, std::wstring& subKey);

// A registry key as a store. A storage whose key did not open (or, when
// writable, could not be created) is not open; reads and writes on it throw
// Win32Exception, the queries answer false or nothing.
class RegistryStorage : public IO::IStorage {
 public:
  RegistryStorage(const std::wstring& path, bool readOnly);
  ~RegistryStorage() override;
  RegistryStorage(const RegistryStorage&) = delete;
  RegistryStorage& operator=(const RegistryStorage&) = delete;

  bool DeleteValue(const std::wstring& name) override;
  bool DeleteKey(const std::wstring& subKey, bool recursive) override;
  bool HasValue(const std::wstring& name) override;
  bool HasKey(const std::wstring& subKey) override;
  std::vector<std::wstring> GetValueNames(const std::wstring& subKey) override;
  std::vector<std::wstring> GetKeyNames(const std::wstring& subKey) override;
  bool IsOpen() const override { return static_cast<bool>(key_); }
  // The value, or a copy of the default when it is missing, of a type the
  // store does not read, or shorter than its type needs.
  IO::StorageData Read(const std::wstring& name, const IO::StorageData& defaultValue) override;
  void Write(const std::wstring& name, const IO::StorageData& value) override;
  std::wstring GetPath() const override { return path_; }
  bool Close() override;
  virtual void WriteTyped(const std::wstring& name, const IO::StorageData& value, DWORD registryType);
  // A REG_SZ value in UTF-16 through the wide call, for texts that must
  // survive outside the ANSI code page. Throws as WriteTyped.
  void WriteUnicodeText(const std::wstring& name, const std::wstring& text);
  // A REG_SZ value in UTF-16 through the wide call; false when the store is
  // not open, the value is missing or it is not text.
  bool ReadUnicodeText(const std::wstring& name, std::wstring& text);

  // The result code of the last registry call.
  LONG LastResult() const { return lastResult_; }

 private:
  std::wstring Joined(const std::wstring& subKey) const;
  void ThrowUnlessOpen() const;
  std::vector<std::wstring> EnumerateNames(const std::wstring& subKey, bool values);

  RegistryKey key_;
  LONG lastResult_ = ERROR_SUCCESS;
  std::wstring path_;
};

}  // namespace Kestrel::WinBase
