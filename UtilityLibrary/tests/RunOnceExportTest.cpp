// ZelReboot_SetRunOnceForNextBoot as a caller sees it: through the import
// library and by name, read back from the test prefix's own registry.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "UtilityLibrary/Ambry.h"

namespace {

// Every read, enumeration and delete in the fixture goes through this key under HKEY_CURRENT_USER
// and this value name.
const wchar_t kRunOnceKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\RunOnce";
const wchar_t kValueName[] = L"KestrelRemoteUser";

// Removes the value again: wineboot would run it at the prefix's next start.
class RunOnceValue : public ::testing::Test {
 protected:
  // Deleting in both SetUp and TearDown means each test starts with no value. The value is also
  // gone after a failed assertion, since TearDown still runs then.
  void SetUp() override { Remove(); }
  void TearDown() override { Remove(); }

  // The result is not checked, so a missing value is no failure. This lets the first SetUp pass on
  // a prefix that never had the value.
  static void Remove() { RegDeleteKeyValueW(HKEY_CURRENT_USER, kRunOnceKey, kValueName); }

  // The value's type and its text as the wide call reads it.
  static bool Read(DWORD& type, std::wstring& text) {
    // The first call passes no buffer and only learns the size in bytes, terminator included. For
    // "first.exe" that is 20 bytes, so the buffer gets 20/2+1 = 11 characters.
    DWORD size = 0;
    if (RegGetValueW(HKEY_CURRENT_USER, kRunOnceKey, kValueName, RRF_RT_ANY, &type, nullptr, &size) != ERROR_SUCCESS)
      return false;
    std::wstring buffer(size / sizeof(wchar_t) + 1, L'\0');
    // RRF_NOEXPAND returns an expandable value as stored, with its own type, so the REG_SZ check
    // in the tests can tell the two apart.
    if (RegGetValueW(HKEY_CURRENT_USER, kRunOnceKey, kValueName, RRF_RT_ANY | RRF_NOEXPAND, &type, &buffer[0],
                     &size) != ERROR_SUCCESS)
      return false;
    // Assigning from c_str stops at the first null, which drops the terminator and the extra
    // padding character.
    text.assign(buffer.c_str());
    return true;
  }

  // Counts names by enumeration. A second write that added a value instead of replacing it would
  // make this 2.
  static int ValuesNamedLikeOurs() {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kRunOnceKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return 0;
    int found = 0;
    wchar_t name[256];
    for (DWORD i = 0;; ++i) {
      // Reset on every pass because RegEnumValueW overwrites the length with that of the name it
      // returned.
      DWORD length = 256;
      // Any error, ERROR_NO_MORE_ITEMS included, ends the walk.
      if (RegEnumValueW(key, i, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
      if (std::wstring(name) == kValueName) ++found;
    }
    RegCloseKey(key);
    return found;
  }
};

// The text after a trip through the ANSI code page.
std::wstring ThroughAnsiCodePage(const std::wstring& text) {
  char narrow[512] = {};
  wchar_t wide[512] = {};
  // Characters the ANSI code page lacks do not survive the round trip, so the result differs from
  // the input.
  WideCharToMultiByte(CP_ACP, 0, text.c_str(), -1, narrow, sizeof(narrow), nullptr, nullptr);
  MultiByteToWideChar(CP_ACP, 0, narrow, -1, wide, 512);
  return wide;
}

TEST_F(RunOnceValue, CommandLinesReadBackIntact) {
  const std::wstring commandLines[] = {
      L"\"C:\\Program Files\\Kestrel\\Assay.exe\" --exec",
      L"\"C:\\Users\\Überprüfung\\リモート支援\\Дом\\Assay.exe\" --parent Fettle",  // outside the ANSI code page
      L"",
  };
  // The prefix's code page cannot carry the second one.
  ASSERT_NE(ThroughAnsiCodePage(commandLines[1]), commandLines[1]);
  // The empty command line is included too: it must also come back as a REG_SZ value with no text.
  for (const std::wstring& commandLine : commandLines) {
    ASSERT_EQ(ZelReboot_SetRunOnceForNextBoot(commandLine.c_str()), 0);
    DWORD type = 0;
    std::wstring text;
    ASSERT_TRUE(Read(type, text));
    EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
    EXPECT_EQ(text, commandLine);
  }
}

TEST_F(RunOnceValue, SecondCallReplacesTheFirst) {
  ASSERT_EQ(ZelReboot_SetRunOnceForNextBoot(L"first.exe"), 0);
  ASSERT_EQ(ZelReboot_SetRunOnceForNextBoot(L"second.exe /now"), 0);
  DWORD type = 0;
  std::wstring text;
  ASSERT_TRUE(Read(type, text));
  EXPECT_EQ(text, L"second.exe /now");
  // Exactly one value with this name proves the second call replaced the first rather than adding
  // a value beside it.
  EXPECT_EQ(ValuesNamedLikeOurs(), 1);
}

TEST_F(RunOnceValue, NullIsRefusedAndWritesNothing) {
  EXPECT_EQ(ZelReboot_SetRunOnceForNextBoot(nullptr), ZEL_E_INVALID_ARGUMENT);
  DWORD type = 0;
  std::wstring text;
  // SetUp deleted the value, so a failing read shows the refused call wrote nothing.
  EXPECT_FALSE(Read(type, text));
}

TEST_F(RunOnceValue, BoundByNameAtRunTime) {
  wchar_t path[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring folder(path);
  // Keeps the trailing backslash, so "C:\t\Tests.exe" becomes "C:\t\" and the DLL name is appended
  // directly.
  folder.resize(folder.find_last_of(L'\\') + 1);
  const HMODULE library = LoadLibraryW((folder + L"Ambry.dll").c_str());
  ASSERT_NE(library, nullptr);
  using SetRunOnce = TZelResult(__stdcall*)(const wchar_t*);
  const auto setRunOnce = reinterpret_cast<SetRunOnce>(
      reinterpret_cast<void*>(GetProcAddress(library, "ZelReboot_SetRunOnceForNextBoot")));
  ASSERT_NE(setRunOnce, nullptr);
  const std::wstring commandLine = L"C:\\日本語\\起動.exe";
  EXPECT_EQ(setRunOnce(commandLine.c_str()), 0);
  // The library is freed before the read, so the test checks that the written value outlasts the
  // module.
  FreeLibrary(library);
  DWORD type = 0;
  std::wstring text;
  ASSERT_TRUE(Read(type, text));
  EXPECT_EQ(text, commandLine);
}

}  // namespace
