/*
 * Answers two questions about administrators by comparing SIDs with the built-in Administrators
 * SID, so localised group names work. IsAdminProcess uses CheckTokenMembership, loaded from
 * advapi32 at run time, and falls back to scanning the token's groups itself. IsAdminLoggedOn
 * lists the local groups of the current user name through netapi32, also loaded at run time, and
 * tests each group's SID. Missing library functions make the checks answer false rather than fail
 * to load.
 */
#include "UtilityLibrary/WinBase/UserInfo.h"

#include <windows.h>
#include <lm.h>

#include <string>
#include <vector>

#include "UtilityLibrary/WinBase/DllLoader.h"
#include "UtilityLibrary/WinBase/OsVersion.h"
#include "UtilityLibrary/WinBase/OwnedHandle.h"

namespace Kestrel::WinBase {
namespace {

using CheckTokenMembershipFunction = BOOL(WINAPI*)(HANDLE, PSID, PBOOL);
using NetUserGetLocalGroupsFunction = NET_API_STATUS(NET_API_FUNCTION*)(LPCWSTR, LPCWSTR, DWORD, DWORD, LPBYTE*,
                                                                         DWORD, LPDWORD, LPDWORD);
using NetApiBufferFreeFunction = NET_API_STATUS(NET_API_FUNCTION*)(LPVOID);

// Builds S-1-5-32-544 from the built-in domain RID and the administrators alias RID; an empty
// handle on failure.
SidHandle AdministratorsSid() {
  SID_IDENTIFIER_AUTHORITY ntAuthority = SECURITY_NT_AUTHORITY;
  SidHandle sid;
  if (!AllocateAndInitializeSid(&ntAuthority, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS, 0, 0, 0, 0,
                                0, 0, sid.out())) {
    return SidHandle();
  }
  return sid;
}

KernelHandle OpenQueryToken() {
  KernelHandle token;
  // Prefers an impersonation token on the thread, opened with the process's own rights. Only
  // ERROR_NO_TOKEN falls back to the process token.
  if (OpenThreadToken(GetCurrentThread(), TOKEN_QUERY, TRUE, token.out())) return token;
  if (GetLastError() != ERROR_NO_TOKEN) return KernelHandle();
  if (OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, token.out())) return token;
  return KernelHandle();
}

bool TokenHasEnabledGroup(PSID groupSid) {
  const KernelHandle token = OpenQueryToken();
  if (!token) return false;
  DWORD size = 0;
  // The sizing call is expected to fail with ERROR_INSUFFICIENT_BUFFER; any other failure ends the
  // check.
  if (!GetTokenInformation(token.get(), TokenGroups, nullptr, 0, &size) &&
      GetLastError() != ERROR_INSUFFICIENT_BUFFER) {
    return false;
  }
  std::vector<BYTE> buffer;
  try {
    buffer.resize(size);
  } catch (const std::bad_alloc&) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return false;
  }
  if (!GetTokenInformation(token.get(), TokenGroups, buffer.data(), size, &size)) return false;
  const auto* groups = reinterpret_cast<const TOKEN_GROUPS*>(buffer.data());
  bool member = false;
  for (DWORD i = 0; i < groups->GroupCount; ++i) {
    // A group marked both enabled and deny-only gives both bits, which is not SE_GROUP_ENABLED
    // alone, so it does not count.
    const DWORD state = groups->Groups[i].Attributes & (SE_GROUP_ENABLED | SE_GROUP_USE_FOR_DENY_ONLY);
    if (EqualSid(groups->Groups[i].Sid, groupSid) && state == SE_GROUP_ENABLED) member = true;
  }
  return member;
}

std::wstring LoggedOnUserName() {
  wchar_t name[256] = {};
  DWORD size = 256;
  // A name longer than 255 characters makes the call fail, giving an empty name.
  if (!GetUserNameW(name, &size)) return std::wstring();
  return name;
}

std::vector<std::wstring> LocalGroupsOf(const std::wstring& user) {
  std::vector<std::wstring> names;
  DllLoader netapi(L"netapi32.dll");
  auto getLocalGroups = netapi.Find<NetUserGetLocalGroupsFunction>("NetUserGetLocalGroups");
  if (getLocalGroups == nullptr) return names;
  auto bufferFree = netapi.Find<NetApiBufferFreeFunction>("NetApiBufferFree");
  LPBYTE buffer = nullptr;
  DWORD read = 0, total = 0;
  // No server name: the local computer.
  const NET_API_STATUS status =
      getLocalGroups(nullptr, user.c_str(), 0, LG_INCLUDE_INDIRECT, &buffer, MAX_PREFERRED_LENGTH, &read, &total);
  // With ERROR_MORE_DATA the entries that were returned are still used.
  if ((status == NERR_Success || status == ERROR_MORE_DATA) && buffer != nullptr) {
    const auto* groups = reinterpret_cast<const LOCALGROUP_USERS_INFO_0*>(buffer);
    for (DWORD i = 0; i < read; ++i) {
      if (groups[i].lgrui0_name != nullptr) names.emplace_back(groups[i].lgrui0_name);
    }
  }
  if (buffer != nullptr && bufferFree != nullptr) bufferFree(buffer);
  return names;
}

// Whether the account name is the group with that SID.
bool NamesGroup(const std::wstring& accountName, PSID groupSid) {
  DWORD sidSize = 0, domainSize = 0;
  SID_NAME_USE use;
  // This call only learns the two sizes, so its failure is expected and not checked.
  LookupAccountNameW(nullptr, accountName.c_str(), nullptr, &sidSize, nullptr, &domainSize, &use);
  if (sidSize == 0) return false;
  std::vector<BYTE> sid(sidSize);
  std::vector<wchar_t> domain(domainSize + 1);
  if (!LookupAccountNameW(nullptr, accountName.c_str(), sid.data(), &sidSize, domain.data(), &domainSize, &use)) {
    return false;
  }
  return EqualSid(sid.data(), groupSid) != FALSE;
}

}  // namespace

bool IsAdminProcess() {
  // Non-NT platforms have no token security, so every process counts as administrator.
  if (OsVersion::Read().platformId != VER_PLATFORM_WIN32_NT) return true;
  SidHandle administrators = AdministratorsSid();
  if (!administrators) return false;
  DllLoader advapi(L"advapi32.dll");
  if (auto checkMembership = advapi.Find<CheckTokenMembershipFunction>("CheckTokenMembership")) {
    BOOL member = FALSE;
    // A null token checks the calling thread's effective token. When the function is missing or
    // the call fails, the token's groups are scanned instead.
    if (checkMembership(nullptr, administrators.get(), &member)) return member == TRUE;
  }
  return TokenHasEnabledGroup(administrators.get());
}

bool IsAdminLoggedOn() {
  bool member = false;
  for (const std::wstring& group : LocalGroupsOf(LoggedOnUserName())) {
    if (IsAdministratorsGroup(group)) member = true;
  }
  return member;
}

bool IsAdministratorsGroup(const std::wstring& groupName) {
  SidHandle administrators = AdministratorsSid();
  // An empty name is rejected before any account lookup.
  return administrators && !groupName.empty() && NamesGroup(groupName, administrators.get());
}

}  // namespace Kestrel::WinBase
