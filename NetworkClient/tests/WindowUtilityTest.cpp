/*
 * Loads a resource-only DLL, makes it the resource module, and checks that IconFromResource loads
 * a big and a small icon and sets them on a window.
 */
#include <gtest/gtest.h>

#include "NetworkClient/WindowUtility.h"
#include "NetworkClient/PathUtility.h"

using namespace Kestrel::Harbor::LibHarbor;

TEST(IconFromResource, SetsBigAndSmallIconFromTheResourceModule) {
  const std::wstring dll = PathUtility::GetModuleFolder() + L"\\TestIconResource.dll";
  // As a data file the DLL's resources can be read, but none of its code is run.
  HMODULE resources = LoadLibraryExW(dll.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  ASSERT_NE(nullptr, resources) << GetLastError();
  WindowUtility::SetResourceModule(resources);

  // A plain STATIC window serves as the target whose icons WM_GETICON reads back.
  HWND window = CreateWindowExW(0, L"STATIC", L"icon test", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr, nullptr,
                                GetModuleHandleW(nullptr), nullptr);
  ASSERT_NE(nullptr, window);
  {
    WindowUtility::IconFromResource icons;
    icons.SetIcon(window);
    ASSERT_NE(nullptr, icons.BigIcon());
    ASSERT_NE(nullptr, icons.SmallIcon());
    EXPECT_EQ(reinterpret_cast<LRESULT>(icons.BigIcon()), SendMessageW(window, WM_GETICON, ICON_BIG, 0));
    EXPECT_EQ(reinterpret_cast<LRESULT>(icons.SmallIcon()), SendMessageW(window, WM_GETICON, ICON_SMALL, 0));

    // Setting again loads fresh icons and hands the new ones to the window.
    icons.SetIcon(window);
    ASSERT_NE(nullptr, icons.BigIcon());
    EXPECT_EQ(reinterpret_cast<LRESULT>(icons.BigIcon()), SendMessageW(window, WM_GETICON, ICON_BIG, 0));
  }
  DestroyWindow(window);
  // Passing nullptr makes GetResourceModule return the executable's own module again.
  WindowUtility::SetResourceModule(nullptr);
  EXPECT_EQ(GetModuleHandleW(nullptr), WindowUtility::GetResourceModule());
  // The DLL is freed only after no icon or resource-module setting still refers to it.
  FreeLibrary(resources);
}
