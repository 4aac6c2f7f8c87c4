#pragma once
// The program's application object, built before wWinMain runs; the
// resource tables are the shared ones (CheckProgram/Common/ProgramGlobals.h).
#include "SettingProgram/Utils.h"

namespace Kestrel::Harbor::Fettle {

extern Utils Application;

}  // namespace Kestrel::Harbor::Fettle
