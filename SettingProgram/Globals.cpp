#include "SettingProgram/Globals.h"

namespace Kestrel::Harbor::Fettle {

// One translation unit, so that they are built in this order.
ResourceStringTable CommonResourceStrings;
ResourceStringTable OwnResourceStrings;
Utils Application;

}  // namespace Kestrel::Harbor::Fettle
