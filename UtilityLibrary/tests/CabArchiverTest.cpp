// The command line that the cabinet archiver hands to extrac32, and how it
// judges the tool's end.
#include <gtest/gtest.h>

#include <string>

#include "UtilityLibrary/Archive/CabArchiver.h"
#include "UtilityLibrary/tests/TestFixtures.h"
#include "UtilityLibrary/tests/UnreadableExitCode.h"

namespace {

using Kestrel::Archive::CabArchiver;
using Kestrel::Testing::FixturePath;
using Kestrel::Testing::ReadBytes;
using Kestrel::Testing::TempFolder;

TEST(CabArchiver, QuotesEachPathAsOneArgument) {
  struct Case {
    std::wstring archive, folder, arguments;
  } const cases[] = {
      {L"C:\\in\\a.cab", L"C:\\out", L"/Y /E /L \"C:\\out\" \"C:\\in\\a.cab\""},
      {L"C:\\my files\\a.cab", L"C:\\out dir", L"/Y /E /L \"C:\\out dir\" \"C:\\my files\\a.cab\""},
      // Backslashes before the closing quote are doubled, so the quote stays one.
      {L"a.cab", L"C:\\out\\", L"/Y /E /L \"C:\\out\\\\\" \"a.cab\""},
      {L"a.cab", L"C:\\", L"/Y /E /L \"C:\\\\\" \"a.cab\""},
      {L"a.cab", L"", L"/Y /E /L \"\" \"a.cab\""},
  };
  for (const Case& c : cases) {
    const auto arguments = CabArchiver::ExtractArguments(c.archive, c.folder);
    ASSERT_TRUE(arguments.has_value()) << c.folder;
    EXPECT_EQ(*arguments, c.arguments);
  }
}

TEST(CabArchiver, RefusesPathsThatWouldChangeTheSwitches) {
  const std::pair<std::wstring, std::wstring> refused[] = {
      {L"a.cab\" /C \"b.cab", L"C:\\out"},
      {L"a.cab", L"C:\\out\" /D \""},
      {L"/D", L"C:\\out"},
      {L"a.cab", L"-C"},
  };
  for (const auto& [archive, folder] : refused) {
    EXPECT_FALSE(CabArchiver::ExtractArguments(archive, folder).has_value());
    EXPECT_EQ(CabArchiver().Decompress(archive, folder), -5);
  }
}

// extrac32 ran and ended, but its exit code could not be read: no success.
TEST(CabArchiver, ExtractionWithoutExitCodeFails) {
  const std::wstring cabinet = FixturePath(L"cab", L"sample.cab");
  TempFolder folder;
  {
    const Kestrel::Testing::UnreadableExitCodes unreadable;
    EXPECT_EQ(CabArchiver().Decompress(cabinet, folder.Text()), -5);
  }
  EXPECT_EQ(CabArchiver().Decompress(cabinet, folder.Text()), 0);
  EXPECT_EQ(ReadBytes(folder / L"alpha.txt"), "alpha\n");
}

}  // namespace
