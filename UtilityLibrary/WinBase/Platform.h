#pragma once
#include <cstdint>
#include <string>

#include "UtilityLibrary/WinBase/OsVersion.h"

namespace Kestrel::WinBase {

// Internal platform numbering that the adapter code keys on.
using TZelPlatformCode = int32_t;
enum : TZelPlatformCode {
  kPlatformUnknown = 0,
  kPlatformWin32s = 1,
  kPlatformWin95 = 2,
  kPlatformWin95Osr2 = 3,
  kPlatformWin98 = 4,
  kPlatformWin98Se = 5,
  kPlatformWinMe = 6,
  kPlatformNt3 = 7,
  kPlatformNt4 = 8,
  kPlatformWin2000 = 9,
  kPlatformWinXp = 10,
  kPlatformNt52 = 11,
  kPlatformVista = 12,
  kPlatformWin7 = 13,
};

// Pure functions of a version record.
TZelPlatformCode PlatformCodeOf(const OsVersion& version);
int32_t PlatformTypeOf(TZelPlatformCode code);
std::wstring GetPlatformName(const OsVersion& version);

// The code of the running system.
TZelPlatformCode GetPlatformCode();

}  // namespace Kestrel::WinBase
