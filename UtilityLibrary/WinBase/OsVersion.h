#pragma once
#include <windows.h>

#include <cstdint>
#include <string>

namespace Kestrel::WinBase {

// The running Windows version and the edition facts its name depends on.
struct OsVersion {
  uint32_t major = 0;
  uint32_t minor = 0;
  uint32_t build = 0;
  uint32_t platformId = 0;  // 0 Win32s, 1 Windows 9x, 2 NT
  std::wstring servicePack;
  int32_t servicePackMajor = 0;
  int32_t servicePackMinor = 0;
  int32_t suiteMask = 0;
  uint8_t productType = 0;  // 1 workstation
  bool isMediaCenter = false;
  bool isTabletPc = false;
  bool isWow64 = false;
  uint32_t productInfo = 0;

  // Reads the running system; throws Win32Exception when GetVersionExW fails.
  static OsVersion Read();
  // The record for a version the system reported, with the metrics, WOW64
  // state and product type of the running system.
  static OsVersion FromVersionInfo(const OSVERSIONINFOEXW& info);
};

}  // namespace Kestrel::WinBase
