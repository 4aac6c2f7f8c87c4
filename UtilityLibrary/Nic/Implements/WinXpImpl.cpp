#include "UtilityLibrary/Nic/Implements/WinXpImpl.h"

#include <tlhelp32.h>

#include <cwchar>
#include <regex>
#include <vector>

#include "UtilityLibrary/WinBase/Process.h"
#include "UtilityLibrary/WinBase/RegistryStorage.h"
#include "UtilityLibrary/WinBase/StringUtility.h"

namespace Kestrel::Nic::Implements {
namespace {

// Where the carrier's IPv6 resolver records its program, and its service's
// image name.
const wchar_t kResolverKey[] = L"HKLM\\SOFTWARE\\Ipv6NameResolver";
const wchar_t kResolverPathValue[] = L"InstallPath";
const wchar_t kResolverImage[] = L"ipv6resolversvc";
constexpr uint16_t kResolverMinimumVersion[4] = {1, 1, 2, 24};

// The fixed file version of a file as "a.b.c.d"; empty when it has none.
std::wstring FileVersionText(const std::wstring& path) {
  DWORD ignored = 0;
  const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &ignored);
  // A size of 0 means the file has no version resource or could not be read.
  if (size == 0) return std::wstring();
  std::vector<uint8_t> data(size);
  if (!GetFileVersionInfoW(path.c_str(), 0, size, data.data())) return std::wstring();
  VS_FIXEDFILEINFO* info = nullptr;
  UINT length = 0;
  if (!VerQueryValueW(data.data(), L"\\", reinterpret_cast<void**>(&info), &length) || info == nullptr ||
      length < sizeof(VS_FIXEDFILEINFO))
    return std::wstring();
  wchar_t text[64] = {};
  // The high and low words of the two 32-bit halves give the four parts, most significant first.
  swprintf(text, 64, L"%u.%u.%u.%u", HIWORD(info->dwFileVersionMS), LOWORD(info->dwFileVersionMS),
           HIWORD(info->dwFileVersionLS), LOWORD(info->dwFileVersionLS));
  return text;
}

}  // namespace

bool IsVersionAtLeast(const std::wstring& version, const uint16_t (&minimum)[4]) {
  static const std::wregex pattern(L"(\\d+)\\.(\\d+)\\.(\\d+)\\.(\\d+)");
  std::wsmatch parts;
  if (!std::regex_search(version, parts, pattern)) return false;
  for (int i = 0; i < 4; ++i) {
    const unsigned long part = std::wcstoul(parts[i + 1].str().c_str(), nullptr, 10);
    if (part < minimum[i]) return false;
    if (part > minimum[i]) return true;
  }
  return true;
}

bool WinXpImpl::IsPlatformCapable() { return true; }
bool WinXpImpl::IsWireless() { return GetMediaSubType(adapterName_) == 2; }

HRESULT WinXpImpl::InstallProtocol(bool install, ProtocolKind kind) {
  return ChangeComponent(install, ProtocolComponentId(kind));
}

bool WinXpImpl::CanQueryOperStatus() { return true; }

bool WinXpImpl::IsResolverInstalled() {
  WinBase::RegistryStorage key(kResolverKey, true);
  std::wstring path;
  if (!key.IsOpen() || !key.ReadUnicodeText(kResolverPathValue, path) || path.empty()) return false;
  // An empty version text fails the pattern, so a file without version data counts as not
  // installed.
  return IsVersionAtLeast(FileVersionText(path), kResolverMinimumVersion);
}

bool WinXpImpl::IsResolverRunning() {
  const std::wstring image = WinBase::ToLowerAscii(std::wstring(kResolverImage));
  bool running = false;
  WinBase::EnumerateProcesses(0, [&](const PROCESSENTRY32W& entry) {
    // Names are compared in lower case as substrings, so "IPv6ResolverSvc.exe" matches; the
    // callback returns false to stop the enumeration at the first match.
    running = WinBase::ToLowerAscii(std::wstring(entry.szExeFile)).find(image) != std::wstring::npos;
    return !running;
  });
  return running;
}

}  // namespace Kestrel::Nic::Implements
