/*
 * Tests path splitting and resolution, module-path lookup, string conversion and formatting, and
 * command-line argument parsing. MakeAbsolutePath resolves against the process's current folder,
 * so that test moves into a temporary folder through CurrentFolder, which restores the previous
 * folder when it goes out of scope.
 */
#include <gtest/gtest.h>

#include "NetworkClient/PathUtility.h"
#include "NetworkClient/ProcessUtility.h"
#include "NetworkClient/StringUtility.h"
#include "tests/support/TempFolder.h"

using namespace Kestrel::Harbor::LibHarbor;
using Kestrel::Testing::TempFolder;

namespace {

// Changes the current folder for one test.
class CurrentFolder {
 public:
  // The previous folder is captured before the change, so the destructor can always put it back,
  // even when an assertion ends the test early.
  explicit CurrentFolder(const std::wstring& path) : previous_(PathUtility::GetCurrentFolder()) {
    SetCurrentDirectoryW(path.c_str());
  }
  ~CurrentFolder() { SetCurrentDirectoryW(previous_.c_str()); }

 private:
  std::wstring previous_;
};

}  // namespace

TEST(PathUtility, SplitPathAndFolderPart) {
  // Drive comes without a separator, folder keeps both its leading and trailing backslashes, and
  // extension keeps its dot.
  const PathUtility::PathParts parts = PathUtility::SplitPath(L"C:\\x\\y\\Assay.exe");
  EXPECT_EQ(L"C:", parts.drive);
  EXPECT_EQ(L"\\x\\y\\", parts.folder);
  EXPECT_EQ(L"Assay", parts.fileName);
  EXPECT_EQ(L".exe", parts.extension);
  // GetFolderPart drops the trailing backslash and gives an empty string for a bare file name.
  EXPECT_EQ(L"C:\\x\\y", PathUtility::GetFolderPart(L"C:\\x\\y\\Assay.exe"));
  EXPECT_EQ(L"", PathUtility::GetFolderPart(L"Assay.exe"));
}

TEST(PathUtility, MakeAbsolutePath) {
  TempFolder folder;
  std::filesystem::create_directories(folder.Path() / L"x\\y");
  CurrentFolder current(folder / L"x\\y");
  // Relative input is joined to the current folder and its "." and ".." parts are resolved; an
  // absolute input comes back as given, with its ".." left in place.
  EXPECT_EQ(folder / L"x\\a.txt", PathUtility::MakeAbsolutePath(L"..\\a.txt"));
  EXPECT_EQ(folder / L"x\\y\\b\\c.txt", PathUtility::MakeAbsolutePath(L"b\\.\\c.txt"));
  EXPECT_EQ(L"C:\\p\\..\\q", PathUtility::MakeAbsolutePath(L"C:\\p\\..\\q"));
  // A relative name too long to resolve gives an empty string instead of a truncated path.
  EXPECT_EQ(L"", PathUtility::MakeAbsolutePath(std::wstring(300, L'n')));
}

TEST(PathUtility, ModulePathAndFolder) {
  const std::wstring path = PathUtility::GetModulePath();
  ASSERT_GT(path.size(), 4u);
  EXPECT_EQ(L"NetworkClientTests.exe", path.substr(path.find_last_of(L'\\') + 1));
  const std::wstring folder = PathUtility::GetModuleFolder();
  EXPECT_EQ(path.substr(0, path.find_last_of(L'\\')), folder);
  // The module folder carries no trailing backslash, matching GetFolderPart.
  EXPECT_NE(L'\\', folder.back());
}

TEST(PathUtility, RemoveTrailing) {
  // Only a trailing occurrence is removed; text without it comes back unchanged, and a lone
  // separator becomes empty.
  EXPECT_EQ(L"C:\\x", PathUtility::RemoveTrailing(L"\\", L"C:\\x\\"));
  EXPECT_EQ(L"C:\\x", PathUtility::RemoveTrailing(L"\\", L"C:\\x"));
  EXPECT_EQ(L"", PathUtility::RemoveTrailing(L"\\", L"\\"));
  EXPECT_EQ(L"", PathUtility::RemoveTrailing(L"\\", L""));
}

TEST(StringUtility, Conversions) {
  EXPECT_EQ("plain ascii", StringUtility::ToAnsi(L"plain ascii"));
  EXPECT_EQ(L"plain ascii", StringUtility::ToWide("plain ascii"));
  EXPECT_EQ("", StringUtility::ToAnsi(L""));
  const std::wstring japanese = L"\u8a2d\u5b9a";
  EXPECT_EQ("\xE8\xA8\xAD\xE5\xAE\x9A", StringUtility::WideToUtf8(japanese));
  EXPECT_EQ(japanese, StringUtility::Utf8ToWide("\xE8\xA8\xAD\xE5\xAE\x9A"));
}

TEST(StringUtility, FormatUsesTheRuntimeDirectives) {
  EXPECT_EQ(L"[Assay] CommandLine : [--exec]", StringUtility::Format(L"[%s] CommandLine : [%s]", L"Assay", L"--exec"));
  // "%u" takes only the u, so "ld" after it is literal text: 5 formats as "5ld", and %x gives 31
  // as "1f".
  EXPECT_EQ(L"5ld 0x1f", StringUtility::Format(L"%uld 0x%x", 5u, 31));
  const std::wstring big(20000, L'q');
  // A result of 20000 characters comes back whole, not cut at some fixed buffer size.
  EXPECT_EQ(big, StringUtility::Format(L"%s", big.c_str()));
}

TEST(ProcessUtility, ArgumentsAfterTheProgramPath) {
  // ctest starts this program with the arguments "alpha" and "b c".
  const std::vector<std::wstring> arguments = ProcessUtility::GetCommandLineArguments();
  // Only the last two arguments are checked, so any arguments placed before them do not matter.
  ASSERT_GE(arguments.size(), 2u);
  EXPECT_EQ(L"alpha", arguments[arguments.size() - 2]);
  EXPECT_EQ(L"b c", arguments.back());
}
