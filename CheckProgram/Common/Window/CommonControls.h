#pragma once
#include <windows.h>

namespace Kestrel::Harbor::Window {

// Registers common-control window classes (ICC_ values) with comctl32 of
// the system folder, which stays loaded for the rest of the process.
// False when the library or its entry point is missing or the call fails.
bool InitCommonControlClasses(DWORD classes);

}  // namespace Kestrel::Harbor::Window
