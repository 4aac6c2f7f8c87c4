#pragma once
// Names of the OS check program.
#include <windows.h>

#include "CheckProgram/Common/CommonStringIds.h"

namespace Kestrel::Harbor::Gauge {

constexpr const char* kProgramName = "Gauge";
constexpr const char* kResourceLibrary = "GaugeResource.dll";
constexpr const char* kSettingsFile = "Gauge.xml";
constexpr const char* kNameTag = "Gauger";
constexpr const char* kDinghyName = "Dinghy";
constexpr const char* kSkiffName = "Skiff";

// Templates, icon and strings of the resource library.
constexpr WORD kLoaderTemplateId = 1102;
constexpr WORD kProgressTemplateId = 1103;
constexpr WORD kWaitExitTemplateId = 1104;
constexpr int kStartedText = 1111;
constexpr int kStartFailedText = 1112;
// and the shared strings 1204 to 1209.

}  // namespace Kestrel::Harbor::Gauge
