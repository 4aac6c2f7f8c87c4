/*
 * Writes engine traces through DebugTrace, converting the wide message to the engine's text type
 * first; the second form adds the argument in double quotation marks.
 */
#include "ScriptEngine/XmlTrace.h"

#include "NetworkClient/DebugTrace.h"
#include "ScriptEngine/TextConversion.h"

namespace Kestrel::Harbor::LibSettingXml {

void XmlTrace(const TCHAR* function, const std::wstring& message) {
  LibHarbor::DebugTrace(_T("[XML] Kestrel::Harbor::LibSettingXml::%s : %s"), function, FromWide(message).c_str());
}

void XmlTrace(const TCHAR* function, const std::wstring& message, const tstring& argument) {
  LibHarbor::DebugTrace(_T("[XML] Kestrel::Harbor::LibSettingXml::%s : %s \"%s\""), function,
                        FromWide(message).c_str(), argument.c_str());
}

}  // namespace Kestrel::Harbor::LibSettingXml
