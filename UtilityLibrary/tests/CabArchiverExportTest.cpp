// The TZelCabArchiver family through Ambry.dll's import library, with a
// cabinet made by gcab at build time and the system's extrac32.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "UtilityLibrary/Ambry.h"
#include "tests/support/TempFolder.h"

namespace {

using Kestrel::Testing::ReadBytes;
using Kestrel::Testing::TempFolder;

// The folder of the test executable; the fixtures are found beside it.
std::filesystem::path ModuleFolder() {
  wchar_t path[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  return std::filesystem::path(path).parent_path();
}

std::wstring Cabinet(const wchar_t* name) { return (ModuleFolder() / L"fixtures" / L"cab" / name).wstring(); }

std::wstring SampleCabinet() { return Cabinet(L"sample.cab"); }

// The names in one folder, sorted.
std::vector<std::wstring> Names(const std::filesystem::path& folder) {
  // Sorted so the checks do not depend on the order in which the directory is listed.
  std::vector<std::wstring> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// Owns the handle from TZelCabArchiver_New and deletes it on scope exit, also after a failed
// ASSERT.
struct Archiver {
  TZelCabArchiver* handle = nullptr;
  Archiver() { EXPECT_EQ(TZelCabArchiver_New(&handle), 0); }
  ~Archiver() {
    if (handle) TZelCabArchiver_Delete(handle);
  }
};

TEST(CabArchiverExport, ExtractsEveryFileIntoTheFolder) {
  TempFolder folder;
  Archiver archiver;
  ASSERT_EQ(TZelCabArchiver_Decompress(archiver.handle, SampleCabinet().c_str(), folder.Text().c_str()), 0);
  EXPECT_EQ(ReadBytes(folder / L"alpha.txt"), "alpha\n");
  EXPECT_EQ(ReadBytes(folder / L"beta.txt"), "beta beta\n");
}

TEST(CabArchiverExport, OverwritesAndTakesAFolderWithTrailingBackslashOrBlanks) {
  TempFolder folder;
  // The target contains a blank and is passed with a trailing backslash, and the old alpha.txt
  // must be overwritten.
  const std::wstring target = folder / L"with blank";
  std::filesystem::create_directories(target);
  folder.Write(L"with blank\\alpha.txt", "old");
  Archiver archiver;
  ASSERT_EQ(TZelCabArchiver_Decompress(archiver.handle, SampleCabinet().c_str(), (target + L"\\").c_str()), 0);
  EXPECT_EQ(ReadBytes(target + L"\\alpha.txt"), "alpha\n");
}

TEST(CabArchiverExport, PathsThatWouldChangeTheCommandLineAreRefused) {
  TempFolder folder;
  Archiver archiver;
  // A quote would end the argument and let the rest act as switches.
  const std::wstring injected = SampleCabinet() + L"\" /C \"" + SampleCabinet();
  EXPECT_EQ(TZelCabArchiver_Decompress(archiver.handle, injected.c_str(), folder.Text().c_str()), -5);
  // A target that starts with '/' is refused with -5 as well.
  EXPECT_EQ(TZelCabArchiver_Decompress(archiver.handle, SampleCabinet().c_str(), L"/D"), -5);
  // Neither refused call wrote anything.
  EXPECT_TRUE(std::filesystem::is_empty(folder.Path()));
}

TEST(CabArchiverExport, CabinetsWithEntriesOutsideTheFolderAreRefusedWhole) {
  const wchar_t* const refused[] = {L"parent.cab", L"grandparent.cab", L"slashes.cab",
                                    L"absolute.cab", L"drive.cab", L"dots.cab"};
  for (const wchar_t* name : refused) {
    TempFolder folder;
    // The target is nested two levels deep, so entries that climb out of it would land in a or b.
    // The checks below inspect both of those folders.
    const std::wstring target = folder / L"a\\b\\target";
    std::filesystem::create_directories(target);
    Archiver archiver;
    EXPECT_EQ(TZelCabArchiver_Decompress(archiver.handle, Cabinet(name).c_str(), target.c_str()), -5)
        << std::filesystem::path(name).string();
    // Nothing was written at any level, not even the harmless entries.
    EXPECT_EQ(Names(folder.Path()), std::vector<std::wstring>{L"a"});
    EXPECT_EQ(Names(folder.Path() / L"a"), std::vector<std::wstring>{L"b"});
    EXPECT_EQ(Names(folder.Path() / L"a" / L"b"), std::vector<std::wstring>{L"target"});
    EXPECT_TRUE(std::filesystem::is_empty(target));
  }
}

TEST(CabArchiverExport, NamesWithDotsInsideTheFolderAreExtracted) {
  TempFolder folder;
  Archiver archiver;
  ASSERT_EQ(TZelCabArchiver_Decompress(archiver.handle, Cabinet(L"plain.cab").c_str(), folder.Text().c_str()), 0);
  EXPECT_EQ(ReadBytes(folder / L"dots..txt"), "dots\n");
  EXPECT_EQ(ReadBytes(folder / L"a.b.c.txt"), "abc\n");
}

TEST(CabArchiverExport, WhatIsNoReadableCabinetIsRefused) {
  TempFolder folder;
  Archiver archiver;
  // A garbage file, a truncated cabinet and a missing file all give -5, and none of them writes
  // anything.
  for (const std::wstring& cabinet : {Cabinet(L"garbage.cab"), Cabinet(L"truncated.cab"), folder / L"missing.cab"}) {
    EXPECT_EQ(TZelCabArchiver_Decompress(archiver.handle, cabinet.c_str(), folder.Text().c_str()), -5)
        << std::filesystem::path(cabinet).string();
  }
  EXPECT_TRUE(std::filesystem::is_empty(folder.Path()));
}

TEST(CabArchiverExport, CompressIsNotSupportedAndTouchesNoFile) {
  TempFolder folder;
  const std::wstring source = folder.Write(L"source.txt", "data");
  Archiver archiver;
  // Compress gives -1, which differs from the -2 given for a missing argument.
  EXPECT_EQ(TZelCabArchiver_Compress(archiver.handle, source.c_str(), (folder / L"out.cab").c_str()), -1);
  EXPECT_FALSE(std::filesystem::exists(folder / L"out.cab"));
  EXPECT_EQ(ReadBytes(source), "data");
}

TEST(CabArchiverExport, RefusesMissingArguments) {
  TempFolder folder;
  Archiver archiver;
  const std::wstring cab = SampleCabinet();
  // Every null handle, path or out-pointer gives -2.
  EXPECT_EQ(TZelCabArchiver_New(nullptr), -2);
  EXPECT_EQ(TZelCabArchiver_Delete(nullptr), -2);
  EXPECT_EQ(TZelCabArchiver_Compress(nullptr, L"a", L"b"), -2);
  EXPECT_EQ(TZelCabArchiver_Compress(archiver.handle, nullptr, L"b"), -2);
  EXPECT_EQ(TZelCabArchiver_Compress(archiver.handle, L"a", nullptr), -2);
  EXPECT_EQ(TZelCabArchiver_Decompress(nullptr, cab.c_str(), folder.Text().c_str()), -2);
  EXPECT_EQ(TZelCabArchiver_Decompress(archiver.handle, nullptr, folder.Text().c_str()), -2);
  EXPECT_EQ(TZelCabArchiver_Decompress(archiver.handle, cab.c_str(), nullptr), -2);
}

}  // namespace
