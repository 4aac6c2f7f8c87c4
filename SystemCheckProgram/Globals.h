#pragma once
// The process-wide objects of the program, built before WinMain runs.
#include "CheckProgram/Common/ResourceStringTable.h"
#include "ScriptEngine/SettingXml.h"
#include "SystemCheckProgram/Utils.h"

namespace Kestrel::Harbor::Gauge {

extern LibSettingXml::SettingXml Engine;
extern Utils Application;
extern ResourceStringTable ResourceStrings;

}  // namespace Kestrel::Harbor::Gauge
