#pragma once
// Names of the setting program.
#include <windows.h>
#include <tchar.h>

#include "CheckProgram/Common/CommonStringIds.h"

namespace Kestrel::Harbor::Fettle {

constexpr const TCHAR* kProgramName = _T("Fettle");

// Template of the progress dialog in the program's own library.
constexpr WORD kWaitSettingTemplateId = 1202;

// Strings of the common library besides the shared ones.
constexpr int kIpv6SetText = 1212;
constexpr int kIpv6FailedText = 1213;
constexpr int kClockSetText = 1214;
constexpr int kClockFailedText = 1215;

// Script programs and values.
constexpr const TCHAR* kIpv6EnabledValue = _T("ipv6_enabled");
constexpr const TCHAR* kSetNtpProgram = _T("setNtp");
constexpr const TCHAR* kExecAssayProgram = _T("execAssay");

}  // namespace Kestrel::Harbor::Fettle
