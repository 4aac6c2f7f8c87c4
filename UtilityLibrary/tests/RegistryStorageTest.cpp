/*
 * Tests StorageData, a typed value (32-bit number, text, text list or bytes) with its registry
 * byte forms and conversions. It also tests ParseRegistryPath, which splits a text path into a
 * root key and a subkey, and RegistryStorage, which opens such a path and reads, writes, lists and
 * deletes values and subkeys. The StorageTest fixture works under a per-process key below
 * HKEY_CURRENT_USER and deletes it after each test. Its helpers go to the same key through the raw
 * registry API, to check what was stored or to plant values another program could have left. Texts
 * are stored one byte per character in the ANSI code page, as the byte expectations show.
 */
#include <gtest/gtest.h>

#include <windows.h>
#include <shlwapi.h>

#include <algorithm>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "UtilityLibrary/WinBase/IO/StorageData.h"
#include "UtilityLibrary/WinBase/RegistryStorage.h"
#include "UtilityLibrary/WinBase/StringUtility.h"
#include "UtilityLibrary/WinBase/SystemFolder.h"
#include "UtilityLibrary/WinBase/Win32Exception.h"

using namespace Kestrel::WinBase;
using Kestrel::WinBase::IO::StorageData;

namespace {

// A key of this test run under HKEY_CURRENT_USER, removed afterwards.
class StorageTest : public ::testing::Test {
 protected:
  // SHDeleteKeyW removes the whole tree, so subkeys created by a test go too. TearDown also runs
  // after a failed assertion.
  void TearDown() override { SHDeleteKeyW(HKEY_CURRENT_USER, SubKey().c_str()); }

  static std::wstring SubKey(const std::wstring& leaf = L"") {
    // The process id in the key name keeps concurrent test runs apart. leaf is appended as given,
    // so it must start with a backslash.
    return L"Software\\KestrelStorageTest-" + std::to_wstring(GetCurrentProcessId()) + leaf;
  }
  // "HCU" is one of the root spellings ParseRegistryPath accepts for HKEY_CURRENT_USER.
  static std::wstring Path(const std::wstring& leaf = L"") { return L"HCU\\" + SubKey(leaf); }
  static bool KeyExists(const std::wstring& leaf) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, SubKey(leaf).c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    RegCloseKey(key);
    return true;
  }
  // Writes raw bytes the way another program might have.
  static void SetRaw(const std::wstring& name, DWORD type, const void* data, DWORD size) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, SubKey().c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                              nullptr),
              ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueExW(key, name.c_str(), 0, type, static_cast<const BYTE*>(data), size), ERROR_SUCCESS);
    RegCloseKey(key);
  }
};

// Win32Exception messages are narrow text, so each expected wide message is converted with the
// same ANSI code page before comparing.
std::string ErrorText(const std::wstring& text) { return ToNarrowText(text, kAnsiCodePage); }

}  // namespace

TEST(StorageData, RegistryFormsAndConversions) {
  // A number is four little-endian bytes. A text is its characters plus a terminating 0. A list is
  // each text with its 0 and then one more 0, so an empty list is a single 0.
  EXPECT_EQ(StorageData(uint32_t{0x01020304}).Bytes(), (std::vector<uint8_t>{4, 3, 2, 1}));
  EXPECT_EQ(StorageData(std::wstring(L"ab")).Bytes(), (std::vector<uint8_t>{'a', 'b', 0}));
  EXPECT_EQ(StorageData(std::vector<std::wstring>{L"a", L"bc"}).Bytes(),
            (std::vector<uint8_t>{'a', 0, 'b', 'c', 0, 0}));
  EXPECT_EQ(StorageData(std::vector<std::wstring>{}).Bytes(), (std::vector<uint8_t>{0}));
  EXPECT_EQ(StorageData(std::vector<uint8_t>{9, 0, 8}).Bytes(), (std::vector<uint8_t>{9, 0, 8}));

  // {5, 1} is read little-endian as 5 + 1 × 256 = 0x105. Missing bytes count as zero, so no bytes
  // at all give 0.
  EXPECT_EQ(StorageData::FromBytes(StorageData::kUInt32, {5, 1}).AsUInt32(), 0x105u);
  EXPECT_EQ(StorageData::FromBytes(StorageData::kUInt32, {}).AsUInt32(), 0u);
  EXPECT_EQ(StorageData::FromBytes(StorageData::kWString, {'x', 'y'}).AsWString(), L"xy");
  // A list stops at its first empty text, so 'b' after the double 0 is lost. A last text without a
  // terminator is still kept.
  EXPECT_EQ(StorageData::FromBytes(StorageData::kMultiString, {'a', 0, 0, 'b', 0}).AsMultiString(),
            std::vector<std::wstring>{L"a"});
  EXPECT_EQ(StorageData::FromBytes(StorageData::kMultiString, {'a', 0, 'b'}).AsMultiString(),
            (std::vector<std::wstring>{L"a", L"b"}));

  // ToString writes numbers in decimal and ends each list text with '\n'. Bytes have no text form
  // and give a message naming type 4. AsBinary of a text returns its stored bytes, terminator
  // included.
  EXPECT_EQ(StorageData(uint32_t{4294967295u}).ToString(), L"4294967295");
  EXPECT_EQ(StorageData(std::wstring(L"text")).ToString(), L"text");
  EXPECT_EQ(StorageData(std::vector<std::wstring>{L"a", L"b"}).ToString(), L"a\nb\n");
  EXPECT_EQ(StorageData(std::vector<uint8_t>{1}).ToString(), L"ToString unsupported type: 4");
  EXPECT_EQ(StorageData(std::wstring(L"x")).AsBinary(), (std::vector<uint8_t>{'x', 0}));
}

// Reading a value as a type it does not hold throws a Win32Exception. Its message names the
// requested type, in the ANSI code page.
TEST(StorageData, WrongTypeThrowsItsMessage) {
  const StorageData text(std::wstring(L"1"));
  const StorageData number(uint32_t{1});
  struct Case {
    std::function<void()> read;
    std::wstring message;
  } cases[] = {
      {[&] { text.AsUInt32(); },
       L"保持しているデータの型がUInt32ではありません。この例外を回避するために、明示的な型キャストを試してみてください。"},
      {[&] { number.AsWString(); },
       L"保持しているデータの型がWStringではありません。この例外を回避するために、明示的な型キャストを試してみてください。"},
      {[&] { number.AsMultiString(); },
       L"保持しているデータの型がMultiStringではありません。この例外を回避するために、明示的な型キャストを試してみてください。"},
  };
  for (const Case& c : cases) {
    try {
      c.read();
      ADD_FAILURE() << "no exception";
    } catch (const Win32Exception& error) {
      EXPECT_EQ(error.what(), ErrorText(c.message));
    }
  }
}

// Roots are matched by exact case, in long or short form, and a subkey is required. One trailing
// backslash is dropped, but an empty piece anywhere, a doubled trailing backslash included, makes
// the parse fail. For failed parses root and subKey are not checked.
TEST(RegistryPath, RootsAndPieces) {
  struct Case {
    const wchar_t* path;
    bool parses;
    HKEY root;
    const wchar_t* subKey;
  } cases[] = {
      {L"HKLM\\Software\\A", true, HKEY_LOCAL_MACHINE, L"Software\\A"},
      {L"HKEY_LOCAL_MACHINE\\Software\\A", true, HKEY_LOCAL_MACHINE, L"Software\\A"},
      {L"HCU\\Software\\A\\", true, HKEY_CURRENT_USER, L"Software\\A"},
      {L"HCR\\x", true, HKEY_CLASSES_ROOT, L"x"},
      {L"HU\\x", true, HKEY_USERS, L"x"},
      {L"HCC\\x", true, HKEY_CURRENT_CONFIG, L"x"},
      {L"HDD\\x", true, HKEY_DYN_DATA, L"x"},
      {L"HPD\\x", true, HKEY_PERFORMANCE_DATA, L"x"},
      {L"HPT\\x", true, HKEY_PERFORMANCE_TEXT, L"x"},
      {L"HPN\\x", true, HKEY_PERFORMANCE_NLSTEXT, L"x"},
      {L"hklm\\Software", false, nullptr, L""},
      {L"HKLM", false, nullptr, L""},
      {L"HKLM\\", false, nullptr, L""},
      {L"HKLM\\Software\\\\A", false, nullptr, L""},
      {L"HKLM\\\\Software", false, nullptr, L""},
      {L"\\Software", false, nullptr, L""},
      {L"HKLM\\Software\\\\", false, nullptr, L""},
      {L"", false, nullptr, L""},
  };
  for (const Case& c : cases) {
    HKEY root = nullptr;
    std::wstring subKey;
    ASSERT_EQ(ParseRegistryPath(c.path, root, subKey), c.parses) << c.path;
    if (!c.parses) continue;
    EXPECT_EQ(root, c.root) << c.path;
    EXPECT_EQ(subKey, c.subKey) << c.path;
  }
}

TEST_F(StorageTest, OpeningAndCreatingKeys) {
  {
    // Opening read-only does not create a missing key. The storage stays closed but still reports
    // the path it was given.
    RegistryStorage readOnly(Path(L"\\missing"), true);
    EXPECT_FALSE(readOnly.IsOpen());
    EXPECT_EQ(readOnly.GetPath(), Path(L"\\missing"));
  }
  EXPECT_FALSE(KeyExists(L"\\missing"));
  {
    // A writable storage creates the key if it is missing.
    RegistryStorage writable(Path(L"\\made"), false);
    EXPECT_TRUE(writable.IsOpen());
    writable.Write(L"v", StorageData(uint32_t{7}));
  }
  EXPECT_TRUE(KeyExists(L"\\made"));
  // Both spellings of the root and a trailing separator reach the same key.
  RegistryStorage full(L"HKEY_CURRENT_USER\\" + SubKey(L"\\made") + L"\\", true);
  ASSERT_TRUE(full.IsOpen());
  EXPECT_EQ(full.Read(L"v", StorageData(uint32_t{0})).AsUInt32(), 7u);
  // A lower-case root fails just as it does in ParseRegistryPath.
  EXPECT_FALSE(RegistryStorage(L"hcu\\" + SubKey(L"\\made"), true).IsOpen());
  EXPECT_FALSE(RegistryStorage(L"HCU\\Software\\\\x", false).IsOpen());
  EXPECT_FALSE(RegistryStorage(L"HCU", false).IsOpen());
  // Close answers true again on a storage that is already closed.
  EXPECT_TRUE(full.Close());
  EXPECT_FALSE(full.IsOpen());
  EXPECT_TRUE(full.Close());
}

TEST_F(StorageTest, TypedValuesRoundTrip) {
  RegistryStorage storage(Path(), false);
  ASSERT_TRUE(storage.IsOpen());
  const StorageData values[] = {
      StorageData(uint32_t{0}),
      StorageData(uint32_t{0xDEADBEEF}),
      StorageData(std::wstring(L"")),
      StorageData(std::wstring(L"C:\\Program Files\\x")),
      StorageData(std::vector<std::wstring>{L"one", L"two", L"three"}),
      StorageData(std::vector<std::wstring>{}),
      StorageData(std::vector<uint8_t>{0, 1, 2, 0, 255}),
      StorageData(std::vector<uint8_t>{}),
  };
  // The fallback is a text, so if Read fell back for a non-text value, the type check below would
  // catch it.
  const StorageData fallback(std::wstring(L"default"));
  for (size_t i = 0; i < std::size(values); ++i) {
    const std::wstring name = L"value" + std::to_wstring(i);
    storage.Write(name, values[i]);
    EXPECT_TRUE(storage.HasValue(name)) << i;
    const StorageData read = storage.Read(name, fallback);
    EXPECT_EQ(read.GetType(), values[i].GetType()) << i;
    EXPECT_EQ(read.Bytes(), values[i].Bytes()) << i;
  }
  // Registry types as another program sees them.
  DWORD type = 0;
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, SubKey().c_str(), 0, KEY_READ, &key), ERROR_SUCCESS);
  // Numbers become REG_DWORD, texts REG_SZ, lists REG_MULTI_SZ and bytes REG_BINARY.
  const std::pair<const wchar_t*, DWORD> types[] = {
      {L"value1", REG_DWORD}, {L"value3", REG_SZ}, {L"value4", REG_MULTI_SZ}, {L"value6", REG_BINARY}};
  for (const auto& expected : types) {
    ASSERT_EQ(RegQueryValueExW(key, expected.first, nullptr, &type, nullptr, nullptr), ERROR_SUCCESS);
    EXPECT_EQ(type, expected.second) << expected.first;
  }
  RegCloseKey(key);

  // An empty middle text ends the list.
  storage.Write(L"gap", StorageData(std::vector<std::wstring>{L"a", L"", L"b"}));
  EXPECT_EQ(storage.Read(L"gap", fallback).AsMultiString(), std::vector<std::wstring>{L"a"});
  // Text outside the code page is stored with its replacement characters.
  const std::wstring foreign = L"a\x65E5\x672C";
  storage.Write(L"foreign", StorageData(foreign));
  EXPECT_EQ(storage.Read(L"foreign", fallback).AsWString(),
            ToWideText(ToNarrowText(foreign, kAnsiCodePage), kAnsiCodePage));

  // WriteTyped stores the text as REG_EXPAND_SZ. Reading it back expands the environment
  // variables.
  storage.WriteTyped(L"typed", StorageData(std::wstring(L"%SystemRoot%\\x")), REG_EXPAND_SZ);
  EXPECT_EQ(storage.Read(L"typed", fallback).AsWString(), ExpandEnvironmentText(L"%SystemRoot%\\x"));
  // WriteAll writes each name and value pair of the list.
  storage.WriteAll({{L"all1", StorageData(uint32_t{1})}, {L"all2", StorageData(std::wstring(L"2"))}});
  EXPECT_EQ(storage.Read(L"all1", fallback).AsUInt32(), 1u);
  EXPECT_EQ(storage.Read(L"all2", fallback).AsWString(), L"2");
}

TEST_F(StorageTest, MissingForeignAndShortValuesGiveTheDefault) {
  const uint64_t wide = 5;
  // A REG_QWORD and a DWORD of 2 bytes give the fallback. An empty DWORD reads as 0, not as the
  // fallback. A DWORD of 8 bytes gives its first four.
  SetRaw(L"qword", REG_QWORD, &wide, sizeof(wide));
  SetRaw(L"short", REG_DWORD, "\x01\x02", 2);
  SetRaw(L"emptyNumber", REG_DWORD, "", 0);
  const DWORD longer[2] = {0x11223344, 0x55667788};
  SetRaw(L"longNumber", REG_DWORD, longer, sizeof(longer));
  // The string is stored as 3 characters with no terminator and reads back as "abc". The 13
  // characters of "expand" are the 12 of %SystemRoot% plus its 0.
  SetRaw(L"unterminated", REG_SZ, L"abcd", 3 * sizeof(wchar_t));
  SetRaw(L"expand", REG_EXPAND_SZ, L"%SystemRoot%", 13 * sizeof(wchar_t));
  SetRaw(L"none", REG_NONE, "x", 1);
  const StorageData fallback(uint32_t{42});

  RegistryStorage storage(Path(), true);
  ASSERT_TRUE(storage.IsOpen());
  EXPECT_EQ(storage.Read(L"absent", fallback).AsUInt32(), 42u);
  EXPECT_EQ(storage.Read(L"qword", fallback).AsUInt32(), 42u);
  EXPECT_EQ(storage.Read(L"short", fallback).AsUInt32(), 42u);
  EXPECT_EQ(storage.Read(L"emptyNumber", fallback).AsUInt32(), 0u);
  EXPECT_EQ(storage.Read(L"longNumber", fallback).AsUInt32(), 0x11223344u);
  EXPECT_EQ(storage.Read(L"unterminated", fallback).AsWString(), L"abc");
  EXPECT_EQ(storage.Read(L"expand", fallback).AsWString(), ExpandEnvironmentText(L"%SystemRoot%"));
  // A REG_NONE value does not count as present for HasValue.
  EXPECT_FALSE(storage.HasValue(L"none"));
  EXPECT_FALSE(storage.HasValue(L"absent"));
  // A text value read as a number: the type exception callers catch.
  EXPECT_THROW(storage.Read(L"unterminated", fallback).AsUInt32(), Win32Exception);
}

TEST_F(StorageTest, NamesAndDeletion) {
  {
    RegistryStorage storage(Path(L"\\tree\\leaf"), false);
    storage.Write(L"x", StorageData(uint32_t{1}));
  }
  RegistryStorage storage(Path(), false);
  storage.Write(L"first", StorageData(uint32_t{1}));
  storage.Write(L"second", StorageData(uint32_t{2}));
  // The order of value names is not fixed, so they are sorted before comparing. Key names are
  // given relative to the storage's key and can go deeper with backslashes.
  std::vector<std::wstring> names = storage.GetValueNames(L"");
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::wstring>{L"first", L"second"}));
  EXPECT_EQ(storage.GetKeyNames(L""), std::vector<std::wstring>{L"tree"});
  EXPECT_EQ(storage.GetKeyNames(L"tree"), std::vector<std::wstring>{L"leaf"});
  EXPECT_EQ(storage.GetValueNames(L"tree\\leaf"), std::vector<std::wstring>{L"x"});
  EXPECT_TRUE(storage.GetValueNames(L"nothing").empty());
  EXPECT_TRUE(storage.HasKey(L"tree\\leaf"));
  EXPECT_TRUE(storage.HasKey(L""));
  EXPECT_FALSE(storage.HasKey(L"nothing"));

  EXPECT_TRUE(storage.DeleteValue(L"first"));
  EXPECT_FALSE(storage.HasValue(L"first"));
  // Deleting a value that is already gone still answers true.
  EXPECT_TRUE(storage.DeleteValue(L"first"));

  // Without recursion, a key that has subkeys is not deleted. With recursion, the whole tree goes.
  EXPECT_FALSE(storage.DeleteKey(L"tree", false));
  EXPECT_TRUE(storage.HasKey(L"tree"));
  EXPECT_TRUE(storage.DeleteKey(L"tree\\leaf", false));
  EXPECT_TRUE(storage.HasKey(L"tree"));
  EXPECT_FALSE(storage.HasKey(L"tree\\leaf"));
  {
    // Opening a writable storage on a deep path creates the keys in between, here "a" and "b".
    RegistryStorage deep(Path(L"\\tree\\a\\b"), false);
  }
  EXPECT_TRUE(storage.DeleteKey(L"tree", true));
  EXPECT_FALSE(storage.HasKey(L"tree"));

  // Deleting the storage's own key closes it.
  { RegistryStorage inner(Path(L"\\self\\inner"), false); }
  RegistryStorage own(Path(L"\\self"), false);
  // Deleting the storage's own key through an empty name, with recursion, also closes the storage.
  EXPECT_TRUE(own.DeleteKey(L"", true));
  EXPECT_FALSE(own.IsOpen());
  EXPECT_FALSE(KeyExists(L"\\self"));
}

TEST(RegistryStorage, ClosedStorageRefusesReadsAndWrites) {
  // The key under this process-independent name is never created, so the read-only storage stays
  // closed.
  RegistryStorage closed(L"HCU\\Software\\KestrelStorageTest-none\\missing", true);
  ASSERT_FALSE(closed.IsOpen());
  // Read and Write on a closed storage throw this not-open message, and WriteTyped throws too.
  // Queries and deletions answer false or empty instead of throwing.
  const std::string notOpen = ErrorText(L"レジストリキーが開かれていません。");
  const StorageData value(uint32_t{1});
  try {
    closed.Read(L"v", value);
    FAIL() << "no exception";
  } catch (const Win32Exception& error) {
    EXPECT_EQ(error.what(), notOpen);
  }
  try {
    closed.Write(L"v", value);
    FAIL() << "no exception";
  } catch (const Win32Exception& error) {
    EXPECT_EQ(error.what(), notOpen);
  }
  EXPECT_THROW(closed.WriteTyped(L"v", value, REG_DWORD), Win32Exception);
  EXPECT_FALSE(closed.HasValue(L"v"));
  EXPECT_FALSE(closed.HasKey(L""));
  EXPECT_FALSE(closed.DeleteValue(L"v"));
  EXPECT_FALSE(closed.DeleteKey(L"", true));
  EXPECT_TRUE(closed.GetValueNames(L"").empty());
  EXPECT_TRUE(closed.GetKeyNames(L"").empty());
}
