#pragma once
#include <string>

namespace Kestrel::WinBase {

// True when the calling process runs with the Administrators group enabled
// (always true on the Windows 9x family).
bool IsAdminProcess();

// True when the logged-on user is a member of the local Administrators group
// (S-1-5-32-544, whatever the group is called on this Windows).
bool IsAdminLoggedOn();

// Whether a local group name is the Administrators group, told by its SID so
// that localised names work too.
bool IsAdministratorsGroup(const std::wstring& groupName);

}  // namespace Kestrel::WinBase
