// A caller of the C interface that binds Ambry.dll at run time by name.
#include <windows.h>

#include <gtest/gtest.h>

#include "UtilityLibrary/Ambry.h"

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using SetupFunction = int32_t(__stdcall*)();
using NewFunction = TZelResult(__stdcall*)(TZelPlatformInfo**);
using HandleFunction = TZelResult(__stdcall*)(TZelPlatformInfo*);
using TypeFunction = TZelResult(__stdcall*)(TZelPlatformInfo*, TZelPlatformType*);
using StringFunction = TZelResult(__stdcall*)(TZelPlatformInfo*, const wchar_t**);
using VersionFunction = TZelResult(__stdcall*)(TZelPlatformInfo*, const TZelPlatformVersion**);

// The exported type of an NT version.
TZelPlatformType NtTypeOf(DWORD major, DWORD minor) {
  // Maps an NT major and minor version to the exported type: 5.0 gives 9, 5.1 gives 10, 5.2 gives
  // 8, 6.0 gives 11, 6.1 gives 12, 4.x gives 7 and 3.x gives 6. Anything else, such as 6.2 or
  // 10.0, gives 13.
  if (major == 5 && minor <= 2) return minor == 0 ? 9 : minor == 1 ? 10 : 8;
  if (major == 6 && minor <= 1) return minor == 0 ? 11 : 12;
  return major == 4 ? 7 : major == 3 ? 6 : 13;
}

std::filesystem::path ModuleFolder() {
  wchar_t path[MAX_PATH] = {};
  // A null module names the running executable, so Ambry.dll and the fixtures are looked for
  // beside the test binary.
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  return std::filesystem::path(path).parent_path();
}

// Owns one load of Ambry.dll for its lifetime and frees it on destruction; get() is null when the
// load failed.
class AmbryLibrary {
 public:
  AmbryLibrary() : module_(LoadLibraryW((ModuleFolder() / L"Ambry.dll").c_str())) {}
  ~AmbryLibrary() {
    if (module_ != nullptr) FreeLibrary(module_);
  }
  HMODULE get() const { return module_; }
  template <typename Function>
  Function Find(const char* name) const {
    // Casting through void* turns GetProcAddress's result into any function pointer type; a name
    // the module lacks gives nullptr.
    return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module_, name)));
  }

 private:
  HMODULE module_;
};

std::vector<std::string> DefinedExports() {
  // A missing .def file yields no names, which the test's ASSERT then catches.
  std::ifstream def(ModuleFolder() / L"fixtures" / L"ambry" / L"Ambry.def");
  std::vector<std::string> names;
  for (std::string line; std::getline(def, line);) {
    // Drops the carriage return left by CRLF line ends.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // "Name=Internal" exports one function under a further name.
    const size_t alias = line.find('=');
    // "Foo=Bar" becomes "Foo", the name the module exports.
    if (alias != std::string::npos) line.erase(alias);
    if (!line.empty() && line != "EXPORTS") names.push_back(line);
  }
  return names;
}

}  // namespace

TEST(AmbryLoad, EveryDefinedNameResolves) {
  AmbryLibrary library;
  ASSERT_NE(library.get(), nullptr) << GetLastError();
  const std::vector<std::string> names = DefinedExports();
  ASSERT_FALSE(names.empty());
  for (const std::string& name : names) EXPECT_NE(library.Find<void*>(name.c_str()), nullptr) << name;
  // The decorated forms must not resolve, so each export carries only its plain name.
  EXPECT_EQ(library.Find<void*>("ZelInitialize@0"), nullptr);
  EXPECT_EQ(library.Find<void*>("_ZelInitialize@0"), nullptr);
}

TEST(AmbryLoad, SocketsStartAndStop) {
  AmbryLibrary library;
  ASSERT_NE(library.get(), nullptr);
  auto initialize = library.Find<SetupFunction>("ZelInitialize");
  auto finalize = library.Find<SetupFunction>("ZelFinalize");
  ASSERT_NE(initialize, nullptr);
  ASSERT_NE(finalize, nullptr);
  // Finalize without a start still answers 1.
  EXPECT_EQ(finalize(), 1);
  // Repeated initialize and finalize calls each return 1, so starts and stops need not pair.
  EXPECT_EQ(initialize(), 1);
  EXPECT_EQ(initialize(), 1);
  EXPECT_EQ(finalize(), 1);
  EXPECT_EQ(finalize(), 1);
}

// OpenSSL pins the module once libcurl has set it up, so a free need not
// unload it; loading again must still work.
TEST(AmbryLoad, FreesAndLoadsAgain) {
  // Each round loads the module, calls initialize and finalize, and frees it when library leaves
  // scope.
  for (int round = 0; round < 3; ++round) {
    AmbryLibrary library;
    ASSERT_NE(library.get(), nullptr) << round;
    auto initialize = library.Find<SetupFunction>("ZelInitialize");
    ASSERT_NE(initialize, nullptr);
    EXPECT_EQ(initialize(), 1);
    EXPECT_EQ(library.Find<SetupFunction>("ZelFinalize")(), 1);
  }
}

TEST(AmbryLoad, PlatformInfoThroughTheExports) {
  AmbryLibrary library;
  ASSERT_NE(library.get(), nullptr);
  auto create = library.Find<NewFunction>("TZelPlatformInfo_New");
  auto destroy = library.Find<HandleFunction>("TZelPlatformInfo_Delete");
  auto update = library.Find<HandleFunction>("TZelPlatformInfo_Update");
  auto getType = library.Find<TypeFunction>("TZelPlatformInfo_GetPlatformType");
  auto getString = library.Find<StringFunction>("TZelPlatformInfo_GetPlatformString");
  auto getVersion = library.Find<VersionFunction>("TZelPlatformInfo_GetPlatformVersion");
  ASSERT_TRUE(create && destroy && update && getType && getString && getVersion);

  // A null out pointer is refused before any object is made.
  EXPECT_EQ(create(nullptr), ZEL_E_INVALID_ARGUMENT);
  TZelPlatformInfo* info = nullptr;
  ASSERT_EQ(create(&info), ZEL_OK);
  ASSERT_NE(info, nullptr);

  OSVERSIONINFOEXW os = {};
  os.dwOSVersionInfoSize = sizeof(os);
  // GetVersionExW supplies the expected numbers that the exported version is compared with.
  ASSERT_TRUE(GetVersionExW(reinterpret_cast<OSVERSIONINFOW*>(&os)));
  const TZelPlatformVersion* version = nullptr;
  ASSERT_EQ(getVersion(info, &version), ZEL_OK);
  EXPECT_EQ(version->major, static_cast<int32_t>(os.dwMajorVersion));
  EXPECT_EQ(version->minor, static_cast<int32_t>(os.dwMinorVersion));
  EXPECT_EQ(version->build, static_cast<int32_t>(os.dwBuildNumber));
  EXPECT_EQ(version->platformId, 2);
  EXPECT_EQ(version->servicePackMajor, os.wServicePackMajor);

  TZelPlatformType type = -1;
  ASSERT_EQ(getType(info, &type), ZEL_OK);
  EXPECT_EQ(type, NtTypeOf(os.dwMajorVersion, os.dwMinorVersion));
  const wchar_t* name = nullptr;
  ASSERT_EQ(getString(info, &name), ZEL_OK);
  ASSERT_NE(name, nullptr);
  // Only type 13 has a fixed name to check; other types just need a non-null string.
  if (type == 13) {
    EXPECT_STREQ(name, L"Unknown OS");
  }
  // After Update the type must be unchanged.
  EXPECT_EQ(update(info), ZEL_OK);
  ASSERT_EQ(getType(info, &type), ZEL_OK);
  EXPECT_EQ(type, NtTypeOf(os.dwMajorVersion, os.dwMinorVersion));

  // Each export refuses a null handle or a null out pointer with ZEL_E_INVALID_ARGUMENT.
  EXPECT_EQ(getType(nullptr, &type), ZEL_E_INVALID_ARGUMENT);
  EXPECT_EQ(getType(info, nullptr), ZEL_E_INVALID_ARGUMENT);
  EXPECT_EQ(getString(info, nullptr), ZEL_E_INVALID_ARGUMENT);
  EXPECT_EQ(getVersion(nullptr, &version), ZEL_E_INVALID_ARGUMENT);
  EXPECT_EQ(update(nullptr), ZEL_E_INVALID_ARGUMENT);
  EXPECT_EQ(destroy(info), ZEL_OK);
  // Even after the handle was freed, destroy(nullptr) is still refused rather than accepted.
  EXPECT_EQ(destroy(nullptr), ZEL_E_INVALID_ARGUMENT);
}

TEST(AmbryLoad, UserQueriesAnswerForTheAdministratorsGroup) {
  AmbryLibrary library;
  ASSERT_NE(library.get(), nullptr);
  auto isAdminProcess = library.Find<SetupFunction>("ZelUserInfo_IsAdminProcess");
  auto isAdminLoggedOn = library.Find<SetupFunction>("ZelUserInfo_IsAdminLoggedOn");
  ASSERT_TRUE(isAdminProcess && isAdminLoggedOn);
  // The expected answer, straight from the token.
  SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
  PSID administrators = nullptr;
  ASSERT_TRUE(AllocateAndInitializeSid(&nt, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS, 0, 0, 0, 0, 0,
                                       0, &administrators));
  BOOL member = FALSE;
  // A null token makes CheckTokenMembership test the calling thread's token, giving the answer
  // IsAdminProcess is compared with.
  ASSERT_TRUE(CheckTokenMembership(nullptr, administrators, &member));
  // The SID from AllocateAndInitializeSid is freed with FreeSid once the check is done.
  FreeSid(administrators);
  EXPECT_EQ(isAdminProcess(), member ? 1 : 0);
  // The test prefix's user belongs to the local Administrators group.
  EXPECT_EQ(isAdminLoggedOn(), 1);
}
