// The download records of the engine object, and the entries of the
// workers' Thread elements.
#include "ScriptEngine/SettingXml.h"
#include "ScriptEngine/SettingXmlProgram.h"
#include "ScriptEngine/TextConversion.h"
#include "ScriptEngine/XmlTrace.h"

namespace Kestrel::Harbor::LibSettingXml {

// Resets the HTTP, proxy and SSL option records of the engine object to default values, and
// collects the texts of a Thread element's children for the workers.
void SettingXml::ClearHttpOption() { httpOption = TZelHttpOption{}; }
void SettingXml::ClearProxyOption() { proxyOption = TZelHttpProxyOption{}; }
void SettingXml::ClearSslOption() { sslOption = TZelHttpSslOption{}; }

std::vector<tstring> SettingXmlProgram::ReadThreadEntries(const TiXmlElement* thread, const char* entryName,
                                                          const TCHAR* where) const {
  std::vector<tstring> texts;
  for (const TiXmlElement* entry = thread->FirstChildElement(); entry; entry = entry->NextSiblingElement()) {
    // A child with another name, or with empty text, is traced under where and skipped, so the
    // result holds only non-empty texts, in document order.
    if (entry->ValueStr() != entryName) {
      XmlTrace(where, L"Thread要素の子要素が不正", FromDocument(entry->Value()));
      continue;
    }
    const tstring text = ReadText(entry);
    if (text.empty()) {
      XmlTrace(where, L"要素の内容が空", FromDocument(entryName));
      continue;
    }
    texts.push_back(text);
  }
  return texts;
}

}  // namespace Kestrel::Harbor::LibSettingXml
