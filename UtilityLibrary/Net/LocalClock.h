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

}  // namespace Kestrel::Net
