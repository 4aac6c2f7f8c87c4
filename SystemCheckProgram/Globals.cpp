#include "SystemCheckProgram/Globals.h"

namespace Kestrel::Harbor::Gauge {

// One translation unit, so that they are built in this order.
ResourceStringTable ResourceStrings;
LibSettingXml::SettingXml Engine;
Utils Application;

}  // namespace Kestrel::Harbor::Gauge
