/*
 * Checks how an OS version record is turned into a platform code, the code into a platform type,
 * and the record into a display name. Hand-built records come from Version, and With adds product
 * info and the WOW64 flag. A table of records, from Win32s to Windows 10 and CE, is run through
 * PlatformCodeOf, PlatformTypeOf and GetPlatformName. A second test pins the code-to-type table,
 * including codes out of range. A last test reads the running system and compares GetPlatformCode
 * with the code of the record it read.
 */
#include <gtest/gtest.h>

#include "UtilityLibrary/WinBase/Platform.h"

using namespace Kestrel::WinBase;

namespace {

// Fixes the product type at 1 and leaves every other field at its default. The server case
// overrides the product type with 3, and the XP variants set the suite mask or the edition flags
// afterwards.
OsVersion Version(uint32_t platformId, uint32_t major, uint32_t minor, const wchar_t* servicePack = L"",
                  int32_t servicePackMajor = 0) {
  OsVersion version;
  version.platformId = platformId;
  version.major = major;
  version.minor = minor;
  version.servicePack = servicePack;
  version.servicePackMajor = servicePackMajor;
  version.productType = 1;
  return version;
}

// Takes the record by value and returns a changed copy, so the table can build variants inline.
// Only records with major 5 minor 2 or major 6 use it.
OsVersion With(OsVersion version, uint32_t productInfo, bool wow64) {
  version.productInfo = productInfo;
  version.isWow64 = wow64;
  return version;
}

}  // namespace

TEST(Platform, CodeTypeAndNameFollowTheVersionRecord) {
  OsVersion xpHome = Version(2, 5, 1);
  // With suite mask 0x200 the same 5.1 record is expected to be named Home Edition rather than
  // Professional.
  xpHome.suiteMask = 0x200;
  OsVersion xpMedia = Version(2, 5, 1, L"Service Pack 2", 2);
  // Both edition flags are set, and the expected name is Media Center. This pins which flag wins
  // when both are present.
  xpMedia.isMediaCenter = true;
  xpMedia.isTabletPc = true;
  OsVersion xpTablet = Version(2, 5, 1);
  xpTablet.isTabletPc = true;
  OsVersion server2000 = Version(2, 5, 0, L"Service Pack 4", 4);
  server2000.productType = 3;
  // The type column is the code column looked up through PlatformTypeOf. Cases where the code is
  // known but the name is "Unknown OS" (9x major 5, Vista productInfo 11, 7 productInfo 6) show
  // that naming has its own checks beyond the code.
  struct Case {
    const char* what;
    OsVersion version;
    TZelPlatformCode code;
    int32_t type;
    const wchar_t* name;
  } cases[] = {
      {"Win32s", Version(0, 3, 10), 1, 0, L"Windows 3.1"},
      {"95", Version(1, 4, 0, L" "), 2, 1, L"Windows 95"},
      {"95 OSR 2", Version(1, 4, 0, L" B"), 3, 2, L"Windows 95 OSR 2"},
      {"95 OSR 2.5", Version(1, 4, 3, L" C"), 3, 2, L"Windows 95 OSR 2"},
      {"98", Version(1, 4, 10, L" "), 4, 3, L"Windows 98"},
      {"98 no text", Version(1, 4, 10), 4, 3, L"Windows 98"},
      {"98 SE", Version(1, 4, 10, L" A "), 5, 4, L"Windows 98 Second Edition"},
      {"Me", Version(1, 4, 90), 6, 5, L"Windows Me"},
      {"9x major 5", Version(1, 5, 0), 6, 5, L"Unknown OS"},
      {"9x major 3", Version(1, 3, 0), 0, 13, L"Unknown OS"},
      {"NT 3.51", Version(2, 3, 51), 7, 6, L"Windows NT 3.5"},
      {"NT 4.0 SP6", Version(2, 4, 0, L"Service Pack 6", 6), 8, 7, L"Windows NT 4.0 Service Pack 6"},
      {"2000 Professional", Version(2, 5, 0), 9, 9, L"Windows 2000 Professional"},
      {"2000 Server SP4", server2000, 9, 9, L"Windows 2000 Server Service Pack 4"},
      {"XP Professional SP3", Version(2, 5, 1, L"Service Pack 3", 3), 10, 10,
       L"Windows XP Professional Service Pack 3"},
      {"XP Home", xpHome, 10, 10, L"Windows XP Home Edition"},
      {"XP Media Center", xpMedia, 10, 10, L"Windows XP Media Center Edition Service Pack 2"},
      {"XP Tablet", xpTablet, 10, 10, L"Windows XP Tablet PC Edition"},
      {"Server 2003", Version(2, 5, 2), 11, 8, L"Windows Server 2003"},
      {"XP x64", With(Version(2, 5, 2), 0, true), 11, 8, L"Windows XP Professional x64 Edition"},
      {"NT 5.3", Version(2, 5, 3), 0, 13, L"Unknown OS"},
      {"Vista Business SP2", With(Version(2, 6, 0, L"Service Pack 2", 2), 6, false), 12, 11,
       L"Windows Vista Business Service Pack 2"},
      {"Vista Ultimate x64", With(Version(2, 6, 0), 1, true), 12, 11, L"Windows Vista Ultimate x64 Edition"},
      {"Vista Starter", With(Version(2, 6, 0, L"Service Pack 1", 1), 11, false), 12, 11, L"Unknown OS"},
      {"7 Professional x64", With(Version(2, 6, 1), 48, true), 13, 12, L"Windows 7 Professional x64 Edition"},
      {"7 Home Premium SP1", With(Version(2, 6, 1, L"Service Pack 1", 1), 3, false), 13, 12,
       L"Windows 7 Home Premium Service Pack 1"},
      {"7 Starter", With(Version(2, 6, 1), 11, false), 13, 12, L"Windows 7 Starter"},
      {"7 Business", With(Version(2, 6, 1), 6, false), 13, 12, L"Unknown OS"},
      {"7 Enterprise x64", With(Version(2, 6, 1), 4, true), 13, 12, L"Windows 7 Enterprise x64 Edition"},
      {"8", With(Version(2, 6, 2), 48, false), 0, 13, L"Unknown OS"},
      {"10", Version(2, 10, 0), 0, 13, L"Unknown OS"},
      {"CE", Version(3, 5, 0), 0, 13, L"Unknown OS"},
  };
  // The type is taken from PlatformCodeOf's result, not from the record, so a wrong code also
  // shows up as a wrong type.
  for (const Case& c : cases) {
    EXPECT_EQ(PlatformCodeOf(c.version), c.code) << c.what;
    EXPECT_EQ(PlatformTypeOf(PlatformCodeOf(c.version)), c.type) << c.what;
    EXPECT_EQ(GetPlatformName(c.version), c.name) << c.what;
  }
}

TEST(Platform, EveryCodeHasItsType) {
  // The array is indexed by code. Code 0 gives 13, the same type the out-of-range codes below get.
  // Codes 9, 10 and 11 map to 9, 10 and 8, so the table is not in order.
  const int32_t types[] = {13, 0, 1, 2, 3, 4, 5, 6, 7, 9, 10, 8, 11, 12};
  for (TZelPlatformCode code = 0; code <= 13; ++code) EXPECT_EQ(PlatformTypeOf(code), types[code]) << code;
  EXPECT_EQ(PlatformTypeOf(14), 13);
  EXPECT_EQ(PlatformTypeOf(-1), 13);
}

TEST(Platform, RunningSystemIsRead) {
  // Reads the real system. The test expects platform id 2 and major 5 or above on the machine that
  // runs it.
  const OsVersion version = OsVersion::Read();
  EXPECT_EQ(version.platformId, 2u);
  EXPECT_GE(version.major, 5u);
  EXPECT_EQ(GetPlatformCode(), PlatformCodeOf(version));
}
