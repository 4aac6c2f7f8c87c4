#include <gtest/gtest.h>

#include "CheckProgram/Common/ResourceStringTable.h"
#include "NetworkClient/WindowUtility.h"

using namespace Kestrel::Harbor;

TEST(ResourceStringTable, ReadsEveryStringOfTheLibrary) {
  ResourceStringTable table;
  EXPECT_EQ(L"", table.GetString(7));  // not loaded yet
  ASSERT_EQ(0, table.Load(L"TestStrings.dll"));
  EXPECT_TRUE(table.IsLoaded());
  EXPECT_NE(nullptr, table.Module());
  EXPECT_EQ(3u, table.Count());
  EXPECT_EQ(L"短い日本語の文", table.GetString(7));
  EXPECT_EQ(L"last", table.GetString(65535));

  // 1,500 characters keep their first 1,022.
  const std::wstring& cut = table.GetString(1500);
  ASSERT_EQ(1022u, cut.size());
  EXPECT_EQ(std::wstring(L"0123456789").substr(0, 2), cut.substr(1020));

  // A missing id gives the empty text and adds nothing.
  EXPECT_EQ(L"", table.GetString(8));
  EXPECT_EQ(3u, table.Count());
  // The resource module is put back after loading.
  EXPECT_EQ(GetModuleHandleW(nullptr), LibHarbor::WindowUtility::GetResourceModule());
}

TEST(ResourceStringTable, MissingLibraryLeavesTheTableUnloaded) {
  ResourceStringTable table;
  EXPECT_EQ(-1, table.Load(L"NoSuchResource.dll"));
  EXPECT_FALSE(table.IsLoaded());
  EXPECT_EQ(nullptr, table.Module());
  EXPECT_EQ(L"", table.GetString(1204));
}
