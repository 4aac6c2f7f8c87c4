// Reading attribute text and expanding version, environment and
// special-folder placeholders.
#include <shlobj.h>

#include <set>
#include <vector>

#include <boost/algorithm/string/replace.hpp>
#include <boost/regex.hpp>

#include "NetworkClient/Handles.h"
#include "ScriptEngine/SettingXml.h"
#include "ScriptEngine/TextConversion.h"
#include "ScriptEngine/XmlTrace.h"

namespace Kestrel::Harbor::LibSettingXml {


namespace {

using tregex = boost::basic_regex<TCHAR>;
using titerator = boost::regex_iterator<tstring::const_iterator>;

// Turns raw attribute bytes into engine text and, in the wide build, expands placeholders: first
// %%name%% version variables from versionVariables, then %name% items, which are %TEMP%,
// %CSIDL_...% special folders or environment variables. ReplacePlaceholders drives both passes and
// hands each distinct match once to a lookup, which either supplies a value or leaves the
// placeholder as written. The narrow build expands nothing and only cuts the text to
// kMaxNarrowTextBytes. kExpansionBuffer is the first buffer size, in characters, tried for
// ExpandEnvironmentStrings.
constexpr DWORD kExpansionBuffer = 513;

// Keys are upper case with their percent signs, because the lookup upper-cases the placeholder
// before searching; the values go to GetSpecialFolderPath.
const std::map<tstring, int>& CsidlNames() {
  static const std::map<tstring, int> names = {
      {_T("%CSIDL_ADMINTOOLS%"), 48},         {_T("%CSIDL_COMMON_ADMINTOOLS%"), 47},
      {_T("%CSIDL_APPDATA%"), 26},            {_T("%CSIDL_COMMON_APPDATA%"), 35},
      {_T("%CSIDL_COMMON_DOCUMENTS%"), 46},   {_T("%CSIDL_COOKIES%"), 33},
      {_T("%CSIDL_HISTORY%"), 34},            {_T("%CSIDL_INTERNET_CACHE%"), 32},
      {_T("%CSIDL_LOCAL_APPDATA%"), 28},      {_T("%CSIDL_MYPICTURES%"), 39},
      {_T("%CSIDL_PERSONAL%"), 5},            {_T("%CSIDL_PROGRAM_FILES%"), 38},
      {_T("%CSIDL_PROGRAM_FILES_COMMON%"), 43}, {_T("%CSIDL_SYSTEM%"), 37},
      {_T("%CSIDL_WINDOWS%"), 36},
  };
  return names;
}

tstring ToUpper(tstring text) {
  // CharUpperBuff converts in place; empty text is left untouched.
  if (!text.empty()) CharUpperBuff(text.data(), static_cast<DWORD>(text.size()));
  return text;
}

bool StartsWith(const tstring& text, const tstring& prefix) { return text.compare(0, prefix.size(), prefix) == 0; }

// Each distinct placeholder of the text is looked up once, and its
// occurrences in the result are replaced in one pass, so a value that holds
// its own placeholder cannot make the expansion loop.
template <typename Lookup>
tstring ReplacePlaceholders(const tstring& text, const tregex& pattern, Lookup lookup) {
  tstring result = text;
  std::set<tstring> done;
  // Matches are taken from the original text, so a value put in by a replacement is never scanned
  // again.
  for (titerator it(text.begin(), text.end(), pattern), end; it != end; ++it) {
    const tstring placeholder = it->str();
    // A placeholder seen before is skipped, since replace_all already changed all its occurrences.
    if (!done.insert(placeholder).second) continue;
    tstring value;
    // When the lookup gives false, the placeholder stays in the text as written.
    if (lookup(placeholder, value)) boost::algorithm::replace_all(result, placeholder, value);
  }
  return result;
}

using SHGetSpecialFolderPathFunction = BOOL(WINAPI*)(HWND, LPTSTR, int, BOOL);
using SHGetFolderPathFunction = HRESULT(WINAPI*)(HWND, int, HANDLE, DWORD, LPTSTR);

#ifdef UNICODE
constexpr const char* kSpecialFolderPathName = "SHGetSpecialFolderPathW";
constexpr const char* kFolderPathName = "SHGetFolderPathW";
#else
constexpr const char* kSpecialFolderPathName = "SHGetSpecialFolderPathA";
constexpr const char* kFolderPathName = "SHGetFolderPathA";
#endif

}  // namespace

tstring SettingXml::ReadAttributeText(const char* text) const {
  if (!text) return {};
#ifdef KESTREL_NARROW_ENGINE
  // Bytes of the document as they stand, cut by bytes after expanding.
  tstring expanded = ExtendVariables(FromDocument(text));
  // ExtendVariables returns the text unchanged in this build, so only the cut changes it.
  if (expanded.size() > kMaxNarrowTextBytes) expanded.resize(kMaxNarrowTextBytes);
  return expanded;
#else
  tstring converted = FromDocument(text);
  // The wide build cuts before expanding, so the result can be longer than kMaxAttributeLength.
  if (converted.size() > kMaxAttributeLength) converted.resize(kMaxAttributeLength);
  return ExtendVariables(converted);
#endif
}

tstring SettingXml::ExtendVariables(const tstring& text) const {
#ifdef KESTREL_NARROW_ENGINE
  // The narrow build knows no placeholders: texts reach the script unchanged.
  return text;
#else
  // Version variables go first, so a %%name%% that has a value is replaced whole before the %name%
  // pass could match its inner part.
  return ExtendEnvironmentVariables(ExtendVersionVariables(text));
#endif
}

tstring SettingXml::ExtendVersionVariables(const tstring& text) const {
  static const tregex pattern(_T("%%\\w+%%"));
  return ReplacePlaceholders(text, pattern, [this](const tstring& placeholder, tstring& value) {
    const auto found = versionVariables.find(placeholder);
    if (found == versionVariables.end()) return false;
    value = found->second;
    return true;
  });
}

tstring SettingXml::ExtendEnvironmentVariables(const tstring& text) const {
  static const tregex pattern(_T("%\\w+%"));
  return ReplacePlaceholders(text, pattern, [](const tstring& placeholder, tstring& value) {
    // Matching is case-insensitive: "%temp%" is handled as "%TEMP%". The replacement still targets
    // the placeholder as written.
    const tstring key = ToUpper(placeholder);
    if (key == _T("%TEMP%"))
      value = ExtendTemp();
    else if (StartsWith(key, _T("%CSIDL_")))
      value = ExtendCsidl(key);
    else
      value = ExtendEnvironmentStrings(key);
    // An unknown environment name comes back unchanged, so value equals the key and the
    // placeholder stays. An empty value, as from a failed %TEMP% or CSIDL lookup, still replaces
    // it.
    if (value == key) return false;
    // One trailing backslash is removed, so "C:\Temp\" becomes "C:\Temp".
    if (!value.empty() && value.back() == _T('\\')) value.pop_back();
    return true;
  });
}

tstring SettingXml::ExtendTemp() {
  TCHAR buffer[MAX_PATH] = {};
  const DWORD length = GetTempPath(MAX_PATH, buffer);
  // Zero is failure, and a length of MAX_PATH or more means the path did not fit; either gives
  // empty text.
  if (length == 0 || length >= MAX_PATH) {
    XmlTrace(_T("SettingXml::ExtendTemp"), L"GetTempPath API失敗",
             ToText(GetLastError()) + _T("ld"));
    return {};
  }
  return tstring(buffer, length);
}

tstring SettingXml::ExtendCsidl(const tstring& placeholder) {
  const auto found = CsidlNames().find(placeholder);
  if (found == CsidlNames().end()) {
    XmlTrace(_T("SettingXml::ExtendCsidl"), L"未対応のCSIDL指定", placeholder);
    return {};
  }
  return GetSpecialFolderPath(found->second);
}

tstring SettingXml::ExtendEnvironmentStrings(const tstring& text) {
  std::vector<TCHAR> buffer(kExpansionBuffer, 0);
  // The return is the needed size in characters, including the terminator; a value above the
  // buffer size means nothing usable was written.
  DWORD needed = ExpandEnvironmentStrings(text.c_str(), buffer.data(), kExpansionBuffer);
  if (needed > kExpansionBuffer) {
    // Longer than the usual limit: expand it whole rather than cut it.
    buffer.assign(needed, 0);
    needed = ExpandEnvironmentStrings(text.c_str(), buffer.data(), needed);
  }
  // Zero from either call, or a second call that still asks for more room, throws error 21 with
  // the system error.
  if (needed == 0 || needed > buffer.size())
    throw SettingXmlError(21, static_cast<unsigned long>(GetLastError()));
  // The text ends at the first terminator, so the rest of the buffer is dropped.
  return tstring(buffer.data());
}

// shfolder.dll is tried before shell32.dll, and in each library SHGetSpecialFolderPath is tried
// before SHGetFolderPath; the first success ends the search. Empty text comes back when every
// attempt fails.
tstring GetSpecialFolderPath(int csidl) {
  TCHAR buffer[MAX_PATH] = {};
  for (const TCHAR* library : {_T("shfolder.dll"), _T("shell32.dll")}) {
    const LibraryHandle module = LoadSystemLibrary(library);
    if (!module) continue;
    const auto special = reinterpret_cast<SHGetSpecialFolderPathFunction>(
        GetProcAddress(module.get(), kSpecialFolderPathName));
    const auto folder = reinterpret_cast<SHGetFolderPathFunction>(GetProcAddress(module.get(), kFolderPathName));
    if (special && special(nullptr, buffer, csidl, FALSE)) break;
    if (folder && SUCCEEDED(folder(nullptr, csidl, nullptr, SHGFP_TYPE_DEFAULT, buffer))) break;
    // The buffer is cleared so that text left by a failed call is not returned.
    buffer[0] = 0;
  }
  return buffer;
}

}  // namespace Kestrel::Harbor::LibSettingXml
