#pragma once
// The process-wide objects of the program, built before wWinMain runs.
#include "CheckProgram/Common/ResourceStringTable.h"
#include "SettingProgram/Utils.h"

namespace Kestrel::Harbor::Fettle {

extern ResourceStringTable CommonResourceStrings;
extern ResourceStringTable OwnResourceStrings;
extern Utils Application;

}  // namespace Kestrel::Harbor::Fettle
