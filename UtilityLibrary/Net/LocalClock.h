#pragma once
#include <winsock2.h>  // before windows.h

namespace Kestrel::Net {

using SetLocalTimeFunction = BOOL(WINAPI*)(const SYSTEMTIME*);

// Sets the local clock through the installed function (SetLocalTime unless
// replaced); false when it refuses.
bool SetLocalClock(const SYSTEMTIME& time);

// Installs the function that sets the clock and returns the one installed
// before; null stands for SetLocalTime. Tests use it so that no clock changes.
SetLocalTimeFunction ReplaceSetLocalTime(SetLocalTimeFunction function);

using GetSystemTimeFunction = void(WINAPI*)(FILETIME*);

// The current time (UTC) through the installed function
// (GetSystemTimeAsFileTime unless replaced).
FILETIME CurrentClock();

// Installs the function that reads the clock and returns the one installed
// before; null stands for GetSystemTimeAsFileTime. Tests use it to see the
// clock off by as much as they need.
GetSystemTimeFunction ReplaceGetSystemTime(GetSystemTimeFunction function);

}  // namespace Kestrel::Net
