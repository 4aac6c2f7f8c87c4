// A caller of the C interface that binds Ambry.dll at run time by name.
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using SetupFunction = int32_t(__stdcall*)();

std::filesystem::path ModuleFolder() {
  wchar_t path[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  return std::filesystem::path(path).parent_path();
}

class AmbryLibrary {
 public:
  AmbryLibrary() : module_(LoadLibraryW((ModuleFolder() / L"Ambry.dll").c_str())) {}
  ~AmbryLibrary() {
    if (module_ != nullptr) FreeLibrary(module_);
  }
  HMODULE get() const { return module_; }
  template <typename Function>
  Function Find(const char* name) const {
    return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module_, name)));
  }

 private:
  HMODULE module_;
};

std::vector<std::string> DefinedExports() {
  std::ifstream def(ModuleFolder() / L"fixtures" / L"ambry" / L"Ambry.def");
  std::vector<std::string> names;
  for (std::string line; std::getline(def, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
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
  EXPECT_EQ(initialize(), 1);
  EXPECT_EQ(initialize(), 1);
  EXPECT_EQ(finalize(), 1);
  EXPECT_EQ(finalize(), 1);
}

// OpenSSL pins the module once libcurl has set it up, so a free need not
// unload it; loading again must still work.
TEST(AmbryLoad, FreesAndLoadsAgain) {
  for (int round = 0; round < 3; ++round) {
    AmbryLibrary library;
    ASSERT_NE(library.get(), nullptr) << round;
    auto initialize = library.Find<SetupFunction>("ZelInitialize");
    ASSERT_NE(initialize, nullptr);
    EXPECT_EQ(initialize(), 1);
    EXPECT_EQ(library.Find<SetupFunction>("ZelFinalize")(), 1);
  }
}
