/*
 * Wraps one registry key as an IStorage. The constructor parses the path, opens the key, and when
 * writable creates it if opening failed; a storage left without a key answers the queries with
 * false or nothing and throws on reads and writes. Each registry call stores its result in
 * lastResult_, which LastResult reports. Read and Write go through the ANSI calls, converting
 * names and texts with the system's ANSI code page, while the Unicode text pair uses the wide
 * calls. Questions about a sub-key open a temporary read-only storage on the joined path, whose
 * own results do not reach this one.
 */
#include "UtilityLibrary/WinBase/RegistryStorage.h"

#include <shlwapi.h>

#include <algorithm>
#include <cstring>
#include <utility>

#include "UtilityLibrary/WinBase/OsVersion.h"
#include "UtilityLibrary/WinBase/StringUtility.h"
#include "UtilityLibrary/WinBase/SystemFolder.h"
#include "UtilityLibrary/WinBase/Win32Exception.h"

namespace Kestrel::WinBase {

// Used both to split paths in ParseRegistryPath and to build sub-key paths in Joined.
const std::wstring kRegistryPathSeparator = L"\\";

namespace {

using IO::StorageData;

// One root key with the two spellings a path may start with.
struct RootName {
  const wchar_t* fullName;
  const wchar_t* abbreviation;
  HKEY key;
};

// Names are compared exactly, so case matters: "HKLM" matches but "hklm" does not.
const RootName kRoots[] = {
    {L"HKEY_CLASSES_ROOT", L"HCR", HKEY_CLASSES_ROOT},
    {L"HKEY_CURRENT_USER", L"HCU", HKEY_CURRENT_USER},
    {L"HKEY_LOCAL_MACHINE", L"HKLM", HKEY_LOCAL_MACHINE},
    {L"HKEY_USERS", L"HU", HKEY_USERS},
    {L"HKEY_PERFORMANCE_DATA", L"HPD", HKEY_PERFORMANCE_DATA},
    {L"HKEY_PERFORMANCE_TEXT", L"HPT", HKEY_PERFORMANCE_TEXT},
    {L"HKEY_PERFORMANCE_NLSTEXT", L"HPN", HKEY_PERFORMANCE_NLSTEXT},
    {L"HKEY_CURRENT_CONFIG", L"HCC", HKEY_CURRENT_CONFIG},
    {L"HKEY_DYN_DATA", L"HDD", HKEY_DYN_DATA},
};

// The registry name length limit of the name enumerations, terminator included.
constexpr DWORD kNameBufferChars = 256;

// Win32Exception takes narrow text, so the message is converted first; the one-argument
// constructor takes the thread's last error as the code.
[[noreturn]] void ThrowNotOpen() {
  throw Win32Exception(ToNarrowText(L"レジストリキーが開かれていません。", kAnsiCodePage));
}

// StorageData types with no registry match become REG_NONE, and WriteTyped stores them under that
// type as is.
DWORD RegistryTypeOf(int32_t type) {
  switch (type) {
    case StorageData::kUInt32:
      return REG_DWORD;
    case StorageData::kWString:
      return REG_SZ;
    case StorageData::kMultiString:
      return REG_MULTI_SZ;
    case StorageData::kBinary:
      return REG_BINARY;
    default:
      return REG_NONE;
  }
}

// Text of a registry buffer up to its first NUL, never past its end.
std::string TextIn(const std::vector<uint8_t>& bytes) {
  // An unterminated buffer yields all of its bytes.
  const auto end = std::find(bytes.begin(), bytes.end(), uint8_t{0});
  return std::string(bytes.begin(), end);
}

}  // namespace

// "HKLM\Software\App\" gives HKEY_LOCAL_MACHINE and "Software\App". A path that begins with the
// separator fails. So does a bare root such as "HKLM", because its empty rest splits into one
// empty piece. The outputs are written only on success.
bool ParseRegistryPath(const std::wstring& path, HKEY& root, std::wstring& subKey) {
  const size_t separator = path.find(kRegistryPathSeparator);
  if (separator == 0) return false;
  const std::wstring rootName = separator == std::wstring::npos ? path : path.substr(0, separator);
  std::wstring rest = separator == std::wstring::npos ? std::wstring() : path.substr(separator + 1);
  const auto found = std::find_if(std::begin(kRoots), std::end(kRoots), [&](const RootName& candidate) {
    return rootName == candidate.fullName || rootName == candidate.abbreviation;
  });
  if (found == std::end(kRoots)) return false;
  // Only one trailing separator goes; "HCU\a\\" keeps "a\", whose empty last piece fails the check
  // below.
  rest = RemoveSuffix(rest, kRegistryPathSeparator);
  for (const std::wstring& piece : SplitText(rest, kRegistryPathSeparator))
    if (piece.empty()) return false;
  root = found->key;
  subKey = rest;
  return true;
}

// When the path does not parse, key_ stays empty and lastResult_ keeps its initial ERROR_SUCCESS.
RegistryStorage::RegistryStorage(const std::wstring& path, bool readOnly) : path_(path) {
  HKEY root = nullptr;
  std::wstring subKey;
  if (!ParseRegistryPath(path, root, subKey)) return;
  // A read-only storage stops after this attempt whether or not it succeeded. A writable one falls
  // back to RegCreateKeyExW, which also creates missing keys above the target.
  lastResult_ = RegOpenKeyExW(root, subKey.c_str(), 0, readOnly ? KEY_READ : KEY_ALL_ACCESS, key_.out());
  if (lastResult_ == ERROR_SUCCESS || readOnly) return;
  lastResult_ = RegCreateKeyExW(root, subKey.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                                nullptr, key_.out(), nullptr);
}

RegistryStorage::~RegistryStorage() = default;

// release hands the handle to RegCloseKey, so key_ is empty afterwards and a second Close returns
// true.
bool RegistryStorage::Close() {
  if (!key_) return true;
  lastResult_ = RegCloseKey(key_.release());
  return lastResult_ == ERROR_SUCCESS;
}

// With path_ "HCU\Software\App", the sub-key "Data" gives "HCU\Software\App\Data"; an empty
// sub-key gives path_ itself.
std::wstring RegistryStorage::Joined(const std::wstring& subKey) const {
  return subKey.empty() ? path_ : path_ + kRegistryPathSeparator + subKey;
}

void RegistryStorage::ThrowUnlessOpen() const {
  if (!key_) ThrowNotOpen();
}

// Asks only for the type, with no data buffer; a value of type REG_NONE counts as absent.
bool RegistryStorage::HasValue(const std::wstring& name) {
  if (!key_) return false;
  DWORD type = REG_NONE;
  lastResult_ = RegQueryValueExW(key_.get(), name.c_str(), nullptr, &type, nullptr, nullptr);
  return lastResult_ == ERROR_SUCCESS && type != REG_NONE;
}

bool RegistryStorage::HasKey(const std::wstring& subKey) {
  if (!key_) return false;
  // An empty sub-key reopens this storage's own path.
  return RegistryStorage(Joined(subKey), true).IsOpen();
}

// A non-empty sub-key is listed through a read-only storage opened on the joined path; if that
// storage cannot open, the list is empty. The loop ends at the first result other than
// ERROR_SUCCESS.
std::vector<std::wstring> RegistryStorage::EnumerateNames(const std::wstring& subKey, bool values) {
  if (!key_) return {};
  if (!subKey.empty()) {
    RegistryStorage inner(Joined(subKey), true);
    return inner.EnumerateNames(std::wstring(), values);
  }
  std::vector<std::wstring> names;
  for (DWORD index = 0;; ++index) {
    wchar_t name[kNameBufferChars] = {};
    // On input this is the buffer size; on success it holds the name length without its
    // terminator.
    DWORD length = kNameBufferChars;
    lastResult_ = values ? RegEnumValueW(key_.get(), index, name, &length, nullptr, nullptr, nullptr, nullptr)
                         : RegEnumKeyExW(key_.get(), index, name, &length, nullptr, nullptr, nullptr, nullptr);
    if (lastResult_ != ERROR_SUCCESS) break;
    names.emplace_back(name, std::min<DWORD>(length, kNameBufferChars - 1));
  }
  return names;
}

std::vector<std::wstring> RegistryStorage::GetValueNames(const std::wstring& subKey) {
  return EnumerateNames(subKey, true);
}

std::vector<std::wstring> RegistryStorage::GetKeyNames(const std::wstring& subKey) {
  return EnumerateNames(subKey, false);
}

bool RegistryStorage::DeleteValue(const std::wstring& name) {
  if (!key_) return false;
  // A value that is already missing counts as deleted.
  if (!HasValue(name)) return true;
  lastResult_ = RegDeleteValueW(key_.get(), name.c_str());
  return lastResult_ == ERROR_SUCCESS;
}

// Works only on the NT platform and returns false elsewhere without a registry call. An empty
// sub-key means this storage's own key; once it is deleted the storage is closed and no longer
// open.
bool RegistryStorage::DeleteKey(const std::wstring& subKey, bool recursive) {
  if (!key_) return false;
  const OsVersion version = OsVersion::Read();
  if (version.platformId != VER_PLATFORM_WIN32_NT) return false;
  if (recursive) {
    lastResult_ = static_cast<LONG>(SHDeleteKeyW(key_.get(), subKey.c_str()));
    // With an empty name the shell call may empty the key and leave it.
    if (lastResult_ == ERROR_SUCCESS && subKey.empty()) {
      // An empty name deletes the key behind the handle itself; ERROR_KEY_DELETED means it is
      // already gone, so it counts as success.
      lastResult_ = RegDeleteKeyW(key_.get(), L"");
      if (lastResult_ == ERROR_KEY_DELETED) lastResult_ = ERROR_SUCCESS;
    }
  } else {
    lastResult_ = RegDeleteKeyW(key_.get(), subKey.c_str());
  }
  const bool deleted = lastResult_ == ERROR_SUCCESS;
  // Close overwrites lastResult_, but the outcome was already taken from the delete.
  if (deleted && subKey.empty()) Close();
  return deleted;
}

// The first call learns the type and size, the second fills a buffer of that size. The A calls
// return text in the ANSI code page, which is converted back to UTF-16.
StorageData RegistryStorage::Read(const std::wstring& name, const StorageData& defaultValue) {
  ThrowUnlessOpen();
  const std::string ansiName = ToNarrowText(name, kAnsiCodePage);
  DWORD type = REG_NONE;
  DWORD size = 0;
  lastResult_ = RegQueryValueExA(key_.get(), ansiName.c_str(), nullptr, &type, nullptr, &size);
  if (lastResult_ != ERROR_SUCCESS) return defaultValue;
  std::vector<uint8_t> bytes(size);
  // A zero size gives an empty vector, so no buffer is passed.
  lastResult_ = RegQueryValueExA(key_.get(), ansiName.c_str(), nullptr, &type, bytes.empty() ? nullptr : bytes.data(),
                                 &size);
  if (lastResult_ != ERROR_SUCCESS) return defaultValue;
  // Only the bytes the second call gave count.
  bytes.resize(std::min<size_t>(size, bytes.size()));

  switch (type) {
    case REG_SZ:
      return StorageData(ToWideText(TextIn(bytes), kAnsiCodePage));
    case REG_EXPAND_SZ:
      return StorageData(ExpandEnvironmentText(ToWideText(TextIn(bytes), kAnsiCodePage)));
    case REG_BINARY:
      return StorageData(bytes);
    case REG_DWORD:
      // Empty data reads as 0 and one to three bytes give the default. Longer data is cut to its
      // first four bytes, so 8 bytes become 4.
      if (bytes.empty()) return StorageData(uint32_t{0});
      if (bytes.size() < sizeof(uint32_t)) return defaultValue;
      bytes.resize(sizeof(uint32_t));
      return StorageData::FromBytes(StorageData::kUInt32, std::move(bytes));
    case REG_MULTI_SZ:
      // The bytes go over unchanged, in the ANSI code page, with their terminators.
      return StorageData::FromBytes(StorageData::kMultiString, std::move(bytes));
    default:
      return defaultValue;
  }
}

void RegistryStorage::Write(const std::wstring& name, const StorageData& value) {
  ThrowUnlessOpen();
  WriteTyped(name, value, RegistryTypeOf(value.GetType()));
}

// The bytes are stored as they are under the given type, and empty data is sent as a null pointer
// with size 0. On failure it throws with the RegSetValueEx result code.
void RegistryStorage::WriteTyped(const std::wstring& name, const StorageData& value, DWORD registryType) {
  ThrowUnlessOpen();
  const std::string ansiName = ToNarrowText(name, kAnsiCodePage);
  const std::vector<uint8_t>& bytes = value.Bytes();
  lastResult_ = RegSetValueExA(key_.get(), ansiName.c_str(), 0, registryType, bytes.empty() ? nullptr : bytes.data(),
                               static_cast<DWORD>(bytes.size()));
  if (lastResult_ != ERROR_SUCCESS)
    throw Win32Exception(ToNarrowText(L"RegSetValueEx関数がエラーを返しました。", kAnsiCodePage),
                         static_cast<DWORD>(lastResult_));
}

void RegistryStorage::WriteUnicodeText(const std::wstring& name, const std::wstring& text) {
  ThrowUnlessOpen();
  // The size counts the terminator: "abc" is 4 characters, so 8 bytes.
  const DWORD size = static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t));
  lastResult_ = RegSetValueExW(key_.get(), name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()), size);
  if (lastResult_ != ERROR_SUCCESS)
    throw Win32Exception(ToNarrowText(L"RegSetValueEx関数がエラーを返しました。", kAnsiCodePage),
                         static_cast<DWORD>(lastResult_));
}

bool RegistryStorage::ReadUnicodeText(const std::wstring& name, std::wstring& text) {
  if (!key_) return false;
  DWORD type = REG_NONE, size = 0;
  lastResult_ = RegQueryValueExW(key_.get(), name.c_str(), nullptr, &type, nullptr, &size);
  if (lastResult_ != ERROR_SUCCESS || type != REG_SZ) return false;
  // One character more than reported leaves room for a terminator the stored data may lack; a
  // 7-byte size gives 3 + 1 = 4 characters, offered as 8 bytes.
  std::wstring buffer(size / sizeof(wchar_t) + 1, L'\0');
  size = static_cast<DWORD>(buffer.size() * sizeof(wchar_t));
  lastResult_ = RegQueryValueExW(key_.get(), name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(&buffer[0]), &size);
  if (lastResult_ != ERROR_SUCCESS || type != REG_SZ) return false;
  // Keeps only the whole characters the second call returned.
  buffer.resize(size / sizeof(wchar_t));
  // The stored text may or may not carry its terminator.
  const auto end = buffer.find(L'\0');
  if (end != std::wstring::npos) buffer.resize(end);
  // text is assigned only on success.
  text = buffer;
  return true;
}

}  // namespace Kestrel::WinBase
