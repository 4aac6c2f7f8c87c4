#include "ScriptEngine/TextConversion.h"

#include "NetworkClient/StringUtility.h"

namespace Kestrel::Harbor::LibSettingXml {

using namespace LibHarbor;

#ifdef UNICODE
tstring FromDocument(const char* text) { return text ? StringUtility::Utf8ToWide(text) : tstring(); }
std::string ToDocumentName(const tstring& name) { return StringUtility::ToAnsi(name); }
tstring FromWide(const std::wstring& text) { return text; }
tstring ToText(unsigned long number) { return std::to_wstring(number); }
size_t FindLastBackslash(const tstring& path) { return path.find_last_of(L'\\'); }
#else
tstring FromDocument(const char* text) { return text ? tstring(text) : tstring(); }
std::string ToDocumentName(const tstring& name) { return name; }
tstring FromWide(const std::wstring& text) { return StringUtility::ToAnsi(text); }
tstring ToText(unsigned long number) { return std::to_string(number); }
size_t FindLastBackslash(const tstring& path) {
  size_t found = tstring::npos;
  for (size_t i = 0; i < path.size(); ++i) {
    if (IsDBCSLeadByte(static_cast<BYTE>(path[i]))) {
      ++i;
    } else if (path[i] == '\\') {
      found = i;
    }
  }
  return found;
}
#endif

}  // namespace Kestrel::Harbor::LibSettingXml
