/*
 * Exercises the WinBase helpers. OwnedHandle is driven through a traits type that records every
 * close, so the test can count closes across reset, move, release and out(); kernel and file
 * handles are checked for their own invalid values. Guid parsing and formatting, system-folder
 * paths, environment expansion and resolving a command's program, DllLoader's loading and errors,
 * and Administrators group detection are each checked against fixed cases. ClosedValues is shared
 * state, so the OwnedHandle test clears it before it starts.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <utility>
#include <vector>

#include "UtilityLibrary/WinBase/DllLoader.h"
#include "UtilityLibrary/WinBase/Guid.h"
#include "UtilityLibrary/WinBase/OwnedHandle.h"
#include "UtilityLibrary/WinBase/SystemFolder.h"
#include "UtilityLibrary/WinBase/UserInfo.h"
#include "UtilityLibrary/WinBase/Win32Exception.h"

using namespace Kestrel::WinBase;

namespace {

// Values 1, 2, ... stand for handles; 0 is the invalid one. Close records.
std::vector<int>& ClosedValues() {
  // A function-local static exists before the first Close records into it; each test that reads it
  // must clear it first.
  static std::vector<int> closed;
  return closed;
}
// The smallest traits OwnedHandle needs here: the value type, which value counts as invalid, and
// how to close a value.
struct RecordingTraits {
  using Value = int;
  static Value Invalid() { return 0; }
  static void Close(Value value) { ClosedValues().push_back(value); }
};
using RecordingHandle = OwnedHandle<RecordingTraits>;

}  // namespace

// Trace: reset(2) closes 1. The move leaves first invalid and closes nothing. Move-assigning
// closes 3 and takes 2. release() hands 2 out without closing it. out() closes 4 before 5 is
// written. Leaving the scope closes 5. Invalid handles close nothing, so the list is {1, 3, 4, 5}.
TEST(OwnedHandle, ClosesEachValueOnceAndNeverTheInvalidOne) {
  ClosedValues().clear();
  {
    RecordingHandle none;
    EXPECT_FALSE(none);
    RecordingHandle first(1);
    EXPECT_TRUE(first);
    first.reset(2);  // closes 1
    RecordingHandle moved(std::move(first));
    EXPECT_FALSE(first);
    EXPECT_EQ(moved.get(), 2);
    RecordingHandle other(3);
    other = std::move(moved);  // closes 3, takes 2
    EXPECT_EQ(other.release(), 2);
    EXPECT_FALSE(other);
    RecordingHandle filled(4);
    *filled.out() = 5;  // closes 4 before the call fills the slot
    EXPECT_EQ(filled.get(), 5);
  }  // closes 5
  EXPECT_EQ(ClosedValues(), (std::vector<int>{1, 3, 4, 5}));
}

TEST(OwnedHandle, KernelAndFileHandlesTellTheirOwnInvalidValue) {
  // A kernel handle is valid when it is non-null, while a file handle counts INVALID_HANDLE_VALUE,
  // and a default-constructed one, as invalid.
  const KernelHandle event(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  ASSERT_TRUE(event);
  EXPECT_NE(WaitForSingleObject(event.get(), 0), WAIT_FAILED);
  EXPECT_FALSE(FileHandle(INVALID_HANDLE_VALUE));
  EXPECT_FALSE(FileHandle());
}

// The braced and bare forms parse to the same value whatever the letter case, and ToString always
// gives the braced upper-case form. A single brace, an empty string, {}, junk or a short last
// group each leave a null Guid, which prints as all zeros.
TEST(Guid, BracedAndBareFormsParseOneBraceDoesNot) {
  const Guid braced(std::wstring(L"{4D36E972-E325-11CE-BFC1-08002BE10318}"));
  const Guid bare(std::wstring(L"4d36e972-e325-11ce-bfc1-08002be10318"));
  EXPECT_FALSE(braced.IsNull());
  EXPECT_EQ(braced, bare);
  EXPECT_EQ(braced.ToString(), L"{4D36E972-E325-11CE-BFC1-08002BE10318}");
  EXPECT_EQ(braced.Value().Data1, 0x4D36E972ul);
  EXPECT_EQ(braced.Value().Data4[7], 0x18);
  const wchar_t* refused[] = {L"{4D36E972-E325-11CE-BFC1-08002BE10318", L"4D36E972-E325-11CE-BFC1-08002BE10318}",
                              L"", L"{}", L"not a guid", L"{4D36E972-E325-11CE-BFC1-08002BE1031}"};
  for (const wchar_t* text : refused) EXPECT_TRUE(Guid(std::wstring(text)).IsNull()) << text;
  EXPECT_EQ(Guid().ToString(), L"{00000000-0000-0000-0000-000000000000}");
}

// The folder has no trailing backslash and holds kernel32.dll. An unset variable stays as written,
// and a 400-character value expands in full.
TEST(SystemFolder, PathSerialAndExpansion) {
  const std::wstring folder = GetSystemDirectoryPath();
  ASSERT_FALSE(folder.empty());
  EXPECT_NE(folder.back(), L'\\');
  EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(folder) / L"kernel32.dll"));
  uint32_t serial = 1;
  EXPECT_TRUE(GetSystemVolumeSerialNumber(serial));

  SetEnvironmentVariableW(L"AMBRY_TEST_VALUE", L"value");
  EXPECT_EQ(ExpandEnvironmentText(L"a-%AMBRY_TEST_VALUE%-b"), L"a-value-b");
  EXPECT_EQ(ExpandEnvironmentText(L"%AMBRY_NOT_SET%"), L"%AMBRY_NOT_SET%");
  const std::wstring longValue(400, L'v');
  SetEnvironmentVariableW(L"AMBRY_TEST_VALUE", longValue.c_str());
  EXPECT_EQ(ExpandEnvironmentText(L"%AMBRY_TEST_VALUE%!"), longValue + L"!");
}

// Only names without a path separator get the system folder. SystemProgramFor takes the first
// word, quoted or not, after leading spaces and adds .exe when it is missing. It gives an empty
// string for anything with a path and for an empty command line.
TEST(SystemFolder, BareNamesResolveInTheSystemFolder) {
  const std::wstring folder = GetSystemDirectoryPath();
  EXPECT_EQ(InSystemFolderWhenBare(L"iphlpapi.dll"), folder + L"\\iphlpapi.dll");
  EXPECT_EQ(InSystemFolderWhenBare(L"C:\\x\\y.dll"), L"C:\\x\\y.dll");
  EXPECT_EQ(InSystemFolderWhenBare(L"sub/y.dll"), L"sub/y.dll");
  struct Case {
    const wchar_t* commandLine;
    std::wstring program;
  } cases[] = {
      {L"netsh interface ipv6 renew", folder + L"\\netsh.exe"},
      {L"ipconfig /renew6", folder + L"\\ipconfig.exe"},
      {L"  extrac32.exe /y /e a.cab", folder + L"\\extrac32.exe"},
      {L"\"netsh\" interface", folder + L"\\netsh.exe"},
      {L"\"C:\\Program Files\\x.exe\" /a", L""},
      {L"C:\\tools\\x.exe", L""},
      {L".\\netsh.exe", L""},
      {L"", L""},
  };
  for (const Case& c : cases) EXPECT_EQ(SystemProgramFor(c.commandLine), c.program) << c.commandLine;
}

// Loading kernel32.dll yields the module handle already loaded. Find returns null for an unknown
// name, while GetProcAddress throws a Win32Exception whose what() names the failing API and whose
// code is the system error. A null name throws invalid_argument.
TEST(DllLoader, LoadsSystemLibrariesAndFindsFunctions) {
  DllLoader kernel(L"kernel32.dll");
  EXPECT_EQ(kernel.Handle(), GetModuleHandleW(L"kernel32.dll"));
  EXPECT_NE(kernel.GetProcAddress("GetTickCount"), nullptr);
  EXPECT_EQ(kernel.Find<void (*)()>("NoSuchFunctionAnywhere"), nullptr);
  try {
    kernel.GetProcAddress("NoSuchFunctionAnywhere");
    FAIL() << "no exception";
  } catch (const Win32Exception& error) {
    EXPECT_STREQ(error.what(), "GetProcAddress");
    EXPECT_EQ(error.ErrorCode(), static_cast<DWORD>(ERROR_PROC_NOT_FOUND));
  }
  EXPECT_THROW(kernel.GetProcAddress(nullptr), std::invalid_argument);
  EXPECT_THROW(DllLoader(nullptr), std::invalid_argument);
  try {
    DllLoader missing(L"no-such-library.dll");
    FAIL() << "no exception";
  } catch (const Win32Exception& error) {
    EXPECT_STREQ(error.what(), "LoadLibrary");
    EXPECT_NE(error.ErrorCode(), 0u);
  }
}

TEST(DllLoader, BareNameIsNotTakenFromTheProgramFolder) {
  // Ambry.dll lies beside this program but not in the system folder.
  ASSERT_NE(GetFileAttributesW(L"Ambry.dll"), INVALID_FILE_ATTRIBUTES);
  // A bare name is looked up only in the system folder, so a library sitting beside the program
  // fails to load.
  EXPECT_THROW(DllLoader(L"Ambry.dll"), Win32Exception);
}

TEST(UserInfo, AdministratorsGroupIsToldBySid) {
  struct Case {
    const wchar_t* name;
    bool administrators;
  } cases[] = {
      {L"Administrators", true}, {L"administrators", true}, {L"BUILTIN\\Administrators", true},
      {L"Users", false},         {L"Guests", false},        {L"", false},
      {L"NoSuchGroupAnywhere", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsAdministratorsGroup(c.name), c.administrators) << c.name;
}
