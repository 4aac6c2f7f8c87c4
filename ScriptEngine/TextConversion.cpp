#include "ScriptEngine/TextConversion.h"

#include "NetworkClient/StringUtility.h"

namespace Kestrel::Harbor::LibSettingXml {

using namespace LibHarbor;

#ifdef UNICODE
tstring FromDocument(const char* text) { return text ? StringUtility::Utf8ToWide(text) : tstring(); }
std::string ToDocumentName(const tstring& name) { return StringUtility::ToAnsi(name); }
tstring FromWide(const std::wstring& text) { return text; }
tstring ToText(unsigned long number) { return std::to_wstring(number); }
#else
tstring FromDocument(const char* text) { return text ? tstring(text) : tstring(); }
std::string ToDocumentName(const tstring& name) { return name; }
tstring FromWide(const std::wstring& text) { return StringUtility::ToAnsi(text); }
tstring ToText(unsigned long number) { return std::to_string(number); }
#endif

}  // namespace Kestrel::Harbor::LibSettingXml
