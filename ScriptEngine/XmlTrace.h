#pragma once
// Trace texts of the engine: "[XML] Kestrel::Harbor::LibSettingXml::",
// the class and function, " : ", the message and, when given, a space and
// the argument in double quotation marks.
#include <string>

#include "NetworkClient/Text.h"

namespace Kestrel::Harbor::LibSettingXml {

void XmlTrace(const TCHAR* function, const std::wstring& message);
void XmlTrace(const TCHAR* function, const std::wstring& message, const tstring& argument);

}  // namespace Kestrel::Harbor::LibSettingXml
