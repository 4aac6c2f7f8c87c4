/*
 * Loads the settings file into a TinyXML document and answers name-path lookups against it. Load
 * finds the file, relative names against GetProgramFolder, then checks its size, reads it and
 * parses it. The lookups start at GetTopProgram, the first child of the Program named
 * topProgramName, and FindElement walks colon-separated names down from there. GetValue,
 * HasSetElement and SetVersionVariables all go through FindElement, so they need a successful Load
 * first. Errors are thrown as SettingXmlError with a numeric code.
 */
#include "ScriptEngine/SettingXml.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <vector>

#include <boost/algorithm/string/split.hpp>
#include <boost/regex.hpp>

#include "NetworkClient/DebugTrace.h"
#include "NetworkClient/FileUtility.h"
#include "NetworkClient/Handles.h"
#include "NetworkClient/PathUtility.h"
#include "ScriptEngine/DocumentBounds.h"
#include "ScriptEngine/NumberText.h"
#include "ScriptEngine/TextConversion.h"

namespace Kestrel::Harbor::LibSettingXml {

using namespace LibHarbor;

namespace {

using tregex = boost::basic_regex<TCHAR>;
using tmatch = boost::match_results<tstring::const_iterator>;

std::vector<tstring> SplitKeepingEmpty(const tstring& text, TCHAR separator) {
  std::vector<tstring> parts;
  // Adjacent separators keep an empty piece between them, so "a::b" splits into "a", "" and "b".
  boost::algorithm::split(parts, text, [separator](TCHAR c) { return c == separator; });
  return parts;
}

tstring NameOf(const TiXmlElement* element) { return FromDocument(element->Attribute("name")); }

bool IsAbsoluteName(const tstring& name) {
  // A colon anywhere or a leading backslash marks a name as absolute: "C:\x.xml" is used as it is,
  // while "x.xml" is joined to the program folder.
  return name.find(_T(':')) != tstring::npos || (!name.empty() && name[0] == _T('\\'));
}

tstring ModulePathOrThrow() {
  tstring path = PathUtility::GetModulePath();
  // An empty module path is reported as code 19, carrying the system error.
  if (path.empty()) throw SettingXmlError(19, static_cast<unsigned long>(GetLastError()));
  return path;
}

}  // namespace

tstring SettingXml::GetProgramFolder() const {
  if (!baseFolder.empty()) return baseFolder;
  const tstring path = ModulePathOrThrow();
  const size_t slash = FindLastBackslash(path);
  // The folder is everything before the last backslash of the module path; with no backslash it is
  // empty text.
  return slash == tstring::npos ? tstring() : path.substr(0, slash);
}

void SettingXml::Load() {
  const tstring path = IsAbsoluteName(xmlFileName) ? xmlFileName : GetProgramFolder() + _T("\\") + xmlFileName;
  if (!FileUtility::FileExists(path)) throw SettingXmlError(1, path);

  FileHandle file(CreateFile(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) {
    DebugTrace(_T("XML FileOpen Error."));
    throw SettingXmlError(3, path);
  }
  LARGE_INTEGER size{};
  // Files larger than kMaxFileSize (1048576 bytes) are rejected before reading, so the DWORD cast
  // below cannot cut the size.
  if (!GetFileSizeEx(file.get(), &size) || size.QuadPart > kMaxFileSize) throw SettingXmlError(2, path);

  const DWORD length = static_cast<DWORD>(size.QuadPart);
  // The buffer has kLoadPadding extra zero bytes, so it stays zero-terminated even when the file
  // itself holds no zero byte.
  std::vector<char> buffer(length + kLoadPadding, '\0');
  DWORD read = 0;
  if (!ReadFile(file.get(), buffer.data(), length, &read, nullptr) || read != length)
    throw SettingXmlError(4, path);

  // The text ends at the first zero byte; zeros follow it, so that the
  // parser finds nothing but zeros however far past the end it steps.
  const std::string_view text(buffer.data(), std::strlen(buffer.data()));
  // Any bytes after an embedded zero are overwritten, so the parser never sees text past the first
  // zero.
  std::fill(buffer.begin() + static_cast<std::ptrdiff_t>(text.size()), buffer.end(), '\0');
  // This check against kMaxElementDepth runs before parsing. Failing it gives the same code 5 as a
  // parse error.
  if (!WithinBounds(text, kMaxElementDepth)) throw SettingXmlError(5, path);

  // Parse adds to what the document holds: start from an empty one.
  document.Clear();
  // The setting is global to TinyXML, so it also holds for every document parsed later in the
  // process.
  TiXmlBase::SetCondenseWhiteSpace(false);  // element texts as written
  document.Parse(buffer.data(), nullptr, TIXML_DEFAULT_ENCODING);
  if (document.Error()) throw SettingXmlError(5, path);
}

bool SettingXml::SetVersionVariables() {
  const tstring versionPath = _T("operatorToolInfo:version");
  // A Set element at operatorToolInfo:version takes priority over the version resource of the
  // running module.
  const tstring version =
      HasSetElement(versionPath) ? GetValue(versionPath) : FileUtility::GetFileVersion(ModulePathOrThrow());
  const std::vector<tstring> pieces = SplitKeepingEmpty(version, _T('.'));
  // With fewer than four dot-separated pieces, versionVariables stays unchanged. Extra pieces are
  // ignored, so "1.2.3.4.5" sets 1, 2, 3 and 4.
  if (pieces.size() < 4) return false;
  versionVariables[_T("%%Major%%")] = pieces[0];
  versionVariables[_T("%%Minor%%")] = pieces[1];
  versionVariables[_T("%%Revision%%")] = pieces[2];
  versionVariables[_T("%%Build%%")] = pieces[3];
  return true;
}

TiXmlElement* SettingXml::GetTopProgram() const {
  const TiXmlElement* root = document.RootElement();
  const TiXmlElement* candidate = root ? root->FirstChildElement("Program") : nullptr;
  // A document with no root element, or a root with no Program child, throws code 6.
  if (!candidate) throw SettingXmlError(6, topProgramName);
  // The loop moves through following siblings of any tag, not only Program, and matches them by
  // their name attribute.
  for (; candidate; candidate = candidate->NextSiblingElement()) {
    if (NameOf(candidate) == topProgramName) {
      const TiXmlElement* first = candidate->FirstChildElement();
      // If the first matching element has no child elements, the search ends with code 6, even
      // when a later sibling has the same name.
      if (!first) break;
      return const_cast<TiXmlElement*>(first);
    }
  }
  throw SettingXmlError(6, topProgramName);
}

TiXmlElement* SettingXml::FindElement(const tstring& path) const {
  TiXmlElement* current = GetTopProgram();
  if (path.empty()) return current;

  // Only the first [n] in each part counts, and the name is cut where it starts: "Item[2]x" looks
  // for the name "Item" at index 2.
  static const tregex indexPattern(_T("\\[(\\d+)\\]"));
  const std::vector<tstring> parts = SplitKeepingEmpty(path, _T(':'));
  for (size_t i = 0; i < parts.size(); ++i) {
    tstring name = parts[i];
    int index = 0;
    tmatch match;
    if (boost::regex_search(name, match, indexPattern)) {
      // An index that does not parse as int32 becomes 0, which selects the first match.
      index = ParseInt32(match.str(1)).value_or(0);  // beyond 32 bits: 0
      name = tstring(name.cbegin(), match[0].first);
    }

    TiXmlElement* found = nullptr;
    int candidates = 0;
    // Elements with no name attribute are skipped and do not count toward the index. An empty name
    // or "*" matches any named sibling.
    for (TiXmlElement* element = current; element; element = element->NextSiblingElement()) {
      const char* attribute = element->Attribute("name");
      if (!attribute) continue;
      if (name.empty() || name == _T("*") || FromDocument(attribute) == name) {
        // For example, "Group:Item[1]" takes the first Group, then the second child named Item
        // under it.
        if (candidates++ == index) {
          found = element;
          break;
        }
      }
    }
    if (!found) throw SettingXmlError(7, path);
    // The last part returns the matched element itself, not its children.
    if (i + 1 == parts.size()) return found;
    // Each further part searches the children of the element matched so far; if there are none,
    // the lookup throws code 7.
    current = found->FirstChildElement();
    if (!current) throw SettingXmlError(7, path);
  }
  throw SettingXmlError(7, path);
}

bool SettingXml::HasSetElement(const tstring& path) const {
  try {
    // A lookup failure (code 6 or 7) gives false, and so does an element that exists but is not a
    // Set.
    return FindElement(path)->ValueStr() == "Set";
  } catch (const SettingXmlError&) {
    return false;
  }
}

tstring SettingXml::GetSetAttribute(const tstring& path, const tstring& attributeName) const {
  const TiXmlElement* element = FindElement(path);
  // The path exists but the element is not a Set: this throws code 8, naming the attribute.
  if (element->ValueStr() != "Set") throw SettingXmlError(8, attributeName);
  // The attribute name is converted to the document's encoding before the lookup.
  return ReadAttributeText(element->Attribute(ToDocumentName(attributeName).c_str()));
}

tstring SettingXml::GetValue(const tstring& path) const { return GetSetAttribute(path, _T("value")); }

tstring SettingXml::GetValueOrEmpty(const tstring& path) const {
  try {
    return GetValue(path);
  } catch (const SettingXmlError&) {
    // Any SettingXmlError, from a missing path to a failed expansion, gives empty text; other
    // exceptions still propagate.
    return {};
  }
}

// Gives empty text when the current run has saved no file, since ResetForRun clears savedFile.
tstring SettingXml::GetDownloadedFile() const { return result.savedFile.value_or(tstring()); }

void SettingXml::SetPreRunCallback(PreRunCallback callback, void* userData) {
  preRunCallback = callback;
  preRunCallbackUserData = userData;
}

bool SettingXml::CallPreRunCallback() const {
  // With no callback set, every element is allowed to run.
  return preRunCallback ? preRunCallback(preRunCallbackUserData) : true;
}

// The flags are returned as the text "true" or "false", so a Condition compares them as text.
tstring SettingXml::GetIsSetIpv6() const { return isSetIpv6 ? _T("true") : _T("false"); }
tstring SettingXml::GetIsSetNtp() const { return isSetNtp ? _T("true") : _T("false"); }

}  // namespace Kestrel::Harbor::LibSettingXml
