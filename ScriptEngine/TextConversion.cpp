/*
 * Conversion helpers in two forms, chosen by UNICODE. The wide build decodes document bytes as
 * UTF-8 and encodes names to ANSI through StringUtility, while the narrow build passes bytes
 * through unchanged. The narrow FindLastBackslash and WithLineBreaks step over double-byte
 * characters, so a backslash that is a second byte is never matched.
 */
#include "ScriptEngine/TextConversion.h"

#include <boost/algorithm/string/replace.hpp>

#include "NetworkClient/StringUtility.h"

namespace Kestrel::Harbor::LibSettingXml {

using namespace LibHarbor;

#ifdef UNICODE
tstring FromDocument(const char* text) { return text ? StringUtility::Utf8ToWide(text) : tstring(); }
std::string ToDocumentName(const tstring& name) { return StringUtility::ToAnsi(name); }
tstring FromWide(const std::wstring& text) { return text; }
tstring ToText(unsigned long number) { return std::to_wstring(number); }
size_t FindLastBackslash(const tstring& path) { return path.find_last_of(L'\\'); }
// The search text is the two characters backslash and n, not a line break.
tstring WithLineBreaks(const tstring& text) { return boost::algorithm::replace_all_copy(text, L"\\n", L"\n"); }
#else
tstring FromDocument(const char* text) { return text ? tstring(text) : tstring(); }
std::string ToDocumentName(const tstring& name) { return name; }
tstring FromWide(const std::wstring& text) { return StringUtility::ToAnsi(text); }
tstring ToText(unsigned long number) { return std::to_string(number); }
size_t FindLastBackslash(const tstring& path) {
  size_t found = tstring::npos;
  for (size_t i = 0; i < path.size(); ++i) {
    // A lead byte makes the loop skip the byte after it, so a backslash in second-byte position is
    // not counted.
    if (IsDBCSLeadByte(static_cast<BYTE>(path[i]))) {
      ++i;
    } else if (path[i] == '\\') {
      found = i;
    }
  }
  return found;
}
tstring WithLineBreaks(const tstring& text) {
  tstring result;
  const char* const end = text.data() + text.size();
  for (const char* p = text.data(); p < end;) {
    if (p[0] == '\\' && p + 1 < end && p[1] == 'n') {
      result += '\n';
      p += 2;
      continue;
    }
    // A zero byte or a lead byte without its second byte is one character.
    const char* next = CharNextA(p);
    // CharNextA returns p at a zero byte, and a lead byte at the end can point past end; both
    // cases fall back to one byte.
    if (next == p || next > end) next = p + 1;
    result.append(p, next);
    p = next;
  }
  return result;
}
#endif

}  // namespace Kestrel::Harbor::LibSettingXml
