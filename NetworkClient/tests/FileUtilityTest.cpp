/*
 * Tests TextFile reading and opening and the FileUtility helpers for copying, folder creation,
 * existence and version lookup, each against files made in a fresh TempFolder. TempFolder::Write
 * puts raw bytes on disk and returns the path, so every case controls the exact bytes read back,
 * and ReadBytes gives a file's bytes for comparison. ReadWhole is the shared read path: construct
 * on a path, choose an encoding, call ReadAll.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "NetworkClient/FileUtility.h"
#include "NetworkClient/PathUtility.h"
#include "NetworkClient/TextFile.h"
#include "tests/support/TempFolder.h"

using namespace Kestrel::Harbor::LibHarbor;
using Kestrel::Testing::ReadBytes;
using Kestrel::Testing::TempFolder;

namespace {

// The constructor opens the file and throws if it cannot, so this helper either returns the whole
// decoded text or throws.
std::wstring ReadWhole(const std::wstring& path, int encoding = FileUtility::TextFile::kEncodingUtf8) {
  FileUtility::TextFile file(path);
  file.SetEncoding(encoding);
  return file.ReadAll();
}

}  // namespace

TEST(TextFile, ReadAllConvertsUtf8AndDropsTheByteOrderMark) {
  TempFolder folder;
  struct Case {
    const char* name;
    std::string bytes;
    std::wstring text;
  } cases[] = {
      {"bom.txt", "\xEF\xBB\xBF" "fd00::1\r\n", L"fd00::1\r\n"},
      {"plain.txt", "192.0.2.1 host", L"192.0.2.1 host"},
      {"japanese.txt", "\xE3\x83\x9B\xE3\x82\xB9\xE3\x83\x88", L"\u30DB\u30B9\u30C8"},
      {"empty.txt", "", L""},
      {"only-bom.txt", "\xEF\xBB\xBF", L""},
      {"zero.txt", std::string("a\0b", 3), L"a"},
      {"long.txt", std::string(5000, 'x') + "end", std::wstring(5000, L'x') + L"end"},
  };
  // Among the cases, a leading byte order mark is removed even when it is the whole file, and a
  // NUL byte ends the text, so "a\0b" reads as "a".
  for (const Case& c : cases) {
    const std::wstring path = folder.Write(std::wstring(c.name, c.name + strlen(c.name)), c.bytes);
    EXPECT_EQ(c.text, ReadWhole(path)) << c.name;
  }
}

TEST(TextFile, Utf16EncodingTakesCodeUnitsAndDropsAnOddByte) {
  TempFolder folder;
  // Seven bytes: a byte order mark, two complete code units and one odd trailing byte; only the
  // complete units after the mark come back.
  const std::wstring path = folder.Write(L"u16.txt", std::string("\xFF\xFE" "a\0b\0c", 7));
  EXPECT_EQ(L"ab", ReadWhole(path, FileUtility::TextFile::kEncodingUtf16));
}

TEST(TextFile, InvalidUtf8Throws) {
  TempFolder folder;
  const std::wstring path = folder.Write(L"bad.txt", "\xFF\xFE\xFD");
  EXPECT_THROW(ReadWhole(path), std::runtime_error);
}

// Opening through the constructor creates a missing file, and the file it leaves behind has no
// bytes at all.
TEST(TextFile, ReadWriteOpenCreatesAMissingFileEmpty) {
  TempFolder folder;
  const std::wstring path = folder / L"missing.txt";
  EXPECT_EQ(L"", ReadWhole(path));
  EXPECT_TRUE(FileUtility::FileExists(path));
  EXPECT_EQ("", ReadBytes(path));
}

TEST(TextFile, OpenResults) {
  TempFolder folder;
  const std::wstring existing = folder.Write(L"a.txt", "abc");
  FileUtility::TextFile file;
  // With the second argument true, an empty path or a missing file gives -2 and no file is made;
  // opening an already open object gives -8.
  EXPECT_EQ(-2, file.Open(L"", true));
  EXPECT_EQ(-2, file.Open(folder / L"absent.txt", true));
  EXPECT_FALSE(FileUtility::FileExists(folder / L"absent.txt"));
  EXPECT_EQ(0, file.Open(existing, true));
  EXPECT_EQ(-8, file.Open(existing, true));
  char buffer[8] = {'z', 'z', 'z', 'z', 'z', 'z', 'z', 'z'};
  // Read returns the byte count actually read, 3 here, and zeroes the rest of the buffer,
  // overwriting the 'z' fill.
  EXPECT_EQ(3u, file.Read(sizeof buffer, buffer));
  EXPECT_EQ(std::string("abc\0\0\0\0\0", 8), std::string(buffer, 8));
  file.Close();
  // After Close, Read returns 0 and ReadAll returns empty text rather than failing, and the same
  // object can be opened again.
  EXPECT_EQ(0u, file.Read(sizeof buffer, buffer));
  EXPECT_EQ(L"", file.ReadAll());
  EXPECT_EQ(0, file.Open(existing, false));
}

TEST(TextFile, ConstructorThrowsWhenTheFileCannotBeOpened) {
  TempFolder folder;
  EXPECT_THROW(FileUtility::TextFile(folder / L"no\\such\\folder\\x.txt"), std::runtime_error);
}

// CopyFileTo makes every missing folder on the target path, overwrites an existing target on a
// second copy, and returns false for a missing source.
TEST(FileUtility, CopyFileToCreatesFoldersAndReplacesTheTarget) {
  TempFolder folder;
  const std::wstring source = folder.Write(L"source.bin", std::string("\x00\x01payload", 9));
  const std::wstring target = folder / L"a\\b\\c\\target.bin";
  ASSERT_TRUE(FileUtility::CopyFileTo(source, target));
  EXPECT_EQ(std::string("\x00\x01payload", 9), ReadBytes(target));

  folder.Write(L"source.bin", "second");
  ASSERT_TRUE(FileUtility::CopyFileTo(source, target));
  EXPECT_EQ("second", ReadBytes(target));

  EXPECT_FALSE(FileUtility::CopyFileTo(folder / L"absent.bin", folder / L"x.bin"));
}

TEST(FileUtility, CopyFileToFailsWhenTheFolderCannotBeMade) {
  TempFolder folder;
  const std::wstring source = folder.Write(L"source.bin", "x");
  folder.Write(L"file", "not a folder");
  // A plain file standing where a folder must go makes the folder step fail, and the copy reports
  // false instead of throwing.
  EXPECT_FALSE(FileUtility::CopyFileTo(source, folder / L"file\\sub\\target.bin"));
}

TEST(FileUtility, CreateFolder) {
  TempFolder folder;
  // The trailing backslash is accepted; a second call on a folder that exists does not throw, but
  // a file in the way throws runtime_error.
  const std::wstring nested = folder / L"one\\two\\three\\";
  FileUtility::CreateFolder(nested);
  EXPECT_TRUE(std::filesystem::is_directory(folder.Path() / L"one\\two\\three"));
  EXPECT_NO_THROW(FileUtility::CreateFolder(nested));
  folder.Write(L"blocker", "x");
  EXPECT_THROW(FileUtility::CreateFolder(folder / L"blocker\\inside"), std::runtime_error);
}

TEST(FileUtility, FileExists) {
  TempFolder folder;
  EXPECT_TRUE(FileUtility::FileExists(folder.Write(L"f.txt", "x")));
  // The temporary folder itself, given as text, also counts as existing.
  EXPECT_TRUE(FileUtility::FileExists(folder.Text()));
  EXPECT_FALSE(FileUtility::FileExists(folder / L"none.txt"));
}

TEST(FileUtility, GetFileVersionReadsTheVersionResource) {
  // This test program carries FILEVERSION 7,6,5,4 (see its .rc file).
  EXPECT_EQ(L"7.6.5.4", FileUtility::GetFileVersion(PathUtility::GetModulePath()));
  TempFolder folder;
  // A file with no version resource and a path that does not exist both give an empty string.
  EXPECT_EQ(L"", FileUtility::GetFileVersion(folder.Write(L"plain.txt", "no resource")));
  EXPECT_EQ(L"", FileUtility::GetFileVersion(folder / L"absent.exe"));
}
