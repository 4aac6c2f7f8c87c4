/*
 * Builds an OsVersion record from GetVersionExW, asking for the extended structure only on major
 * version 5 and above. It then adds the system metrics, the WOW64 state and the product info of
 * the running system. Functions that kernel32 may lack are looked up by name and skipped when
 * absent.
 */
#include "UtilityLibrary/WinBase/OsVersion.h"

#include <algorithm>
#include <iterator>

#include "UtilityLibrary/WinBase/DllLoader.h"
#include "UtilityLibrary/WinBase/StringUtility.h"
#include "UtilityLibrary/WinBase/Win32Exception.h"

namespace Kestrel::WinBase {
namespace {

using IsWow64ProcessFunction = BOOL(WINAPI*)(HANDLE, PBOOL);
using GetProductInfoFunction = BOOL(WINAPI*)(DWORD, DWORD, DWORD, DWORD, PDWORD);

// The message is narrow text in the ANSI code page, like the library's other
// system-error texts.
[[noreturn]] void ThrowGetVersionExFailed() {
  // The error code is read first, before building the message can make other calls.
  const DWORD error = GetLastError();
  throw Win32Exception(ToNarrowText(L"GetVersionEx APIの呼び出しに失敗しました。", kAnsiCodePage), error);
}

}  // namespace

OsVersion OsVersion::Read() {
  OSVERSIONINFOEXW extended = {};
  OSVERSIONINFOW basic = {};
  basic.dwOSVersionInfoSize = sizeof(OSVERSIONINFOW);
  if (!GetVersionExW(&basic)) ThrowGetVersionExFailed();
  extended.dwOSVersionInfoSize = sizeof(OSVERSIONINFOEXW);
  // Below major 5 only the basic fields are copied, so the service-pack numbers, suite mask and
  // product type stay zero.
  if (basic.dwMajorVersion < 5) {
    extended.dwMajorVersion = basic.dwMajorVersion;
    extended.dwMinorVersion = basic.dwMinorVersion;
    extended.dwBuildNumber = basic.dwBuildNumber;
    extended.dwPlatformId = basic.dwPlatformId;
    static_assert(sizeof(extended.szCSDVersion) == sizeof(basic.szCSDVersion), "same service-pack text");
    std::copy(std::begin(basic.szCSDVersion), std::end(basic.szCSDVersion), std::begin(extended.szCSDVersion));
  } else if (!GetVersionExW(reinterpret_cast<OSVERSIONINFOW*>(&extended))) {
    ThrowGetVersionExFailed();
  }
  if (extended.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS) {
    // On the 9x platform the minor version is bits 16 to 23 of the build number: 0x0A3B1234 gives
    // 0x3B, that is 59.
    extended.dwMinorVersion = (extended.dwBuildNumber >> 16) & 0xFF;
  }
  return FromVersionInfo(extended);
}

OsVersion OsVersion::FromVersionInfo(const OSVERSIONINFOEXW& info) {
  OsVersion version;
  version.major = info.dwMajorVersion;
  version.minor = info.dwMinorVersion;
  version.build = info.dwBuildNumber;
  version.platformId = info.dwPlatformId;
  version.servicePack = info.szCSDVersion;
  version.servicePackMajor = info.wServicePackMajor;
  version.servicePackMinor = info.wServicePackMinor;
  version.suiteMask = info.wSuiteMask;
  version.productType = info.wProductType;
  version.isMediaCenter = GetSystemMetrics(SM_MEDIACENTER) != 0;
  version.isTabletPc = GetSystemMetrics(SM_TABLETPC) != 0;
  DllLoader kernel(L"kernel32.dll");
  // IsWow64Process is called only when kernel32 exports it; otherwise isWow64 stays false.
  if (auto isWow64Process = kernel.Find<IsWow64ProcessFunction>("IsWow64Process")) {
    BOOL wow64 = FALSE;
    // True only when the call succeeds and also reports TRUE.
    version.isWow64 = isWow64Process(GetCurrentProcess(), &wow64) && wow64;
  }
  // GetProductInfo is asked only on major 6 and above; productInfo stays 0 when the function is
  // absent or the call fails.
  if (version.major >= 6) {
    if (auto getProductInfo = kernel.Find<GetProductInfoFunction>("GetProductInfo")) {
      DWORD product = 0;
      if (getProductInfo(version.major, version.minor, static_cast<DWORD>(version.servicePackMajor),
                         static_cast<DWORD>(version.servicePackMinor), &product)) {
        version.productInfo = product;
      }
    }
  }
  return version;
}

}  // namespace Kestrel::WinBase
