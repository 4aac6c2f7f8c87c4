#pragma once
// The process-wide objects that the check and setting programs share,
// built before the entry function runs.
#include "CheckProgram/Common/ResourceStringTable.h"
#include "CheckProgram/Common/Window/AppModule.h"

namespace Kestrel::Harbor {

// Quire.dll: every message-box and event-log text, and the templates of the
// common dialogs.
extern ResourceStringTable CommonResourceStrings;
// The program's own library: its dialog templates and icon.
extern ResourceStringTable OwnResourceStrings;
extern Window::AppModule Module;

}  // namespace Kestrel::Harbor
