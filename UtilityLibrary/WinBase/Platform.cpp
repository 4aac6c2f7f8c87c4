/*
 * Turns an OsVersion record into the library's platform code and into a display name. The platform
 * id picks the 9x or the NT branch, and the major and minor numbers, service-pack letter, metrics
 * and product info pick the release or edition. PlatformTypeOf maps a code onto a separate 0 to 13
 * numbering. Any case that yields no name gives "Unknown OS".
 */
#include "UtilityLibrary/WinBase/Platform.h"

#include <cstdio>

namespace Kestrel::WinBase {
namespace {

// The second character of the service-pack text, which tells 9x releases apart.
wchar_t ServicePackLetter(const OsVersion& version) {
  // Empty or one-character texts give NUL, which matches none of the letters tested below.
  return version.servicePack.size() >= 2 ? version.servicePack[1] : L'\0';
}

TZelPlatformCode Code9x(const OsVersion& version) {
  if (version.major < 4) return kPlatformUnknown;
  // Major above 4, or minor 90 and up, counts as Me.
  if (version.major > 4 || version.minor >= 90) return kPlatformWinMe;
  const wchar_t letter = ServicePackLetter(version);
  // Example: major 4, minor 10 and service-pack text " A" give Win98Se; minor 0 with " C" gives
  // Win95Osr2.
  if (version.minor >= 10) return letter == L'A' ? kPlatformWin98Se : kPlatformWin98;
  return letter == L'B' || letter == L'C' ? kPlatformWin95Osr2 : kPlatformWin95;
}

TZelPlatformCode CodeNt(const OsVersion& version) {
  switch (version.major) {
    case 3: return kPlatformNt3;
    case 4: return kPlatformNt4;
    case 5:
      switch (version.minor) {
        case 0: return kPlatformWin2000;
        case 1: return kPlatformWinXp;
        case 2: return kPlatformNt52;
        default: return kPlatformUnknown;
      }
    case 6:
      switch (version.minor) {
        case 0: return kPlatformVista;
        case 1: return kPlatformWin7;
        default: return kPlatformUnknown;
      }
    default: return kPlatformUnknown;
  }
}

// Codes 6, 11 and 48 name an edition for only one of Vista and 7; unlisted codes give empty text.
std::wstring EditionOf(const std::wstring& base, uint32_t productInfo, bool vista) {
  switch (productInfo) {
    case 1: return base + L" Ultimate";
    case 2: return base + L" Home Basic";
    case 3: return base + L" Home Premium";
    case 4: return base + L" Enterprise";
    case 6: return vista ? base + L" Business" : std::wstring();
    case 11: return vista ? std::wstring() : base + L" Starter";
    case 48: return vista ? std::wstring() : base + L" Professional";
    default: return std::wstring();
  }
}

std::wstring NameVistaOr7(const OsVersion& version) {
  const bool vista = version.minor == 0;
  std::wstring name = EditionOf(vista ? L"Windows Vista" : L"Windows 7", version.productInfo, vista);
  // The x64 suffix is added only to a named edition, so an unknown product stays empty.
  if (!name.empty() && version.isWow64) name += L" x64 Edition";
  return name;
}

std::wstring NameNt(const OsVersion& version) {
  if (version.major == 3) return L"Windows NT 3.5";
  if (version.major == 4) return L"Windows NT 4.0";
  if (version.major == 5 && version.minor == 0) {
    return version.productType == 1 ? L"Windows 2000 Professional" : L"Windows 2000 Server";
  }
  if (version.major == 5 && version.minor == 1) {
    if (version.isMediaCenter) return L"Windows XP Media Center Edition";
    if (version.isTabletPc) return L"Windows XP Tablet PC Edition";
    // With bit 0x200 of the suite mask set the name is Home; the media center and tablet checks
    // come first.
    if (version.suiteMask & 0x200) return L"Windows XP Home Edition";
    return L"Windows XP Professional";
  }
  if (version.major == 5 && version.minor == 2) {
    return version.isWow64 ? L"Windows XP Professional x64 Edition" : L"Windows Server 2003";
  }
  // Major 6 with a minor above 1 has no name.
  if (version.major == 6 && version.minor <= 1) return NameVistaOr7(version);
  return std::wstring();
}

std::wstring Name9x(const OsVersion& version) {
  // Only major 4 is named, although Code9x files a major above 4 under Me.
  if (version.major != 4) return std::wstring();
  switch (Code9x(version)) {
    case kPlatformWinMe: return L"Windows Me";
    case kPlatformWin98Se: return L"Windows 98 Second Edition";
    case kPlatformWin98: return L"Windows 98";
    case kPlatformWin95Osr2: return L"Windows 95 OSR 2";
    default: return L"Windows 95";
  }
}

}  // namespace

TZelPlatformCode PlatformCodeOf(const OsVersion& version) {
  switch (version.platformId) {
    case 0: return kPlatformWin32s;
    case 1: return Code9x(version);
    case 2: return CodeNt(version);
    default: return kPlatformUnknown;
  }
}

// This numbering puts Nt52 before Win2000: kPlatformNt52 (11) gives 8 and kPlatformWin2000 (9)
// gives 9. Unknown and unlisted codes give 13.
int32_t PlatformTypeOf(TZelPlatformCode code) {
  switch (code) {
    case kPlatformWin32s: return 0;
    case kPlatformWin95: return 1;
    case kPlatformWin95Osr2: return 2;
    case kPlatformWin98: return 3;
    case kPlatformWin98Se: return 4;
    case kPlatformWinMe: return 5;
    case kPlatformNt3: return 6;
    case kPlatformNt4: return 7;
    case kPlatformNt52: return 8;
    case kPlatformWin2000: return 9;
    case kPlatformWinXp: return 10;
    case kPlatformVista: return 11;
    case kPlatformWin7: return 12;
    default: return 13;
  }
}

std::wstring GetPlatformName(const OsVersion& version) {
  std::wstring name;
  switch (version.platformId) {
    case 0: name = L"Windows 3.1"; break;
    case 1: name = Name9x(version); break;
    case 2: name = NameNt(version); break;
    default: break;
  }
  // An empty name means that no branch matched.
  if (name.empty()) return L"Unknown OS";
  if (version.servicePackMajor > 0) {
    wchar_t number[10] = {};
    // A servicePackMajor of 2 appends " Service Pack 2"; a failed format gives "Unknown OS".
    if (std::swprintf(number, 10, L"%d", version.servicePackMajor) < 0) return L"Unknown OS";
    name += L" Service Pack ";
    name += number;
  }
  return name;
}

// Reads the running system, so it throws whenever OsVersion::Read does.
TZelPlatformCode GetPlatformCode() { return PlatformCodeOf(OsVersion::Read()); }

}  // namespace Kestrel::WinBase
