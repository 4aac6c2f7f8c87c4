// Running programs and reading the BootCheck list.
#include "NetworkClient/DebugTrace.h"
#include "ScriptEngine/NumberText.h"
#include "ScriptEngine/SettingXml.h"
#include "ScriptEngine/SettingXmlProgram.h"
#include "ScriptEngine/TextConversion.h"

namespace Kestrel::Harbor::LibSettingXml {

// Starts scripts of the parsed document and builds the BootCheck list from it. RunProgram finds
// the element for a path, resets the shared result record and makes a new SettingXmlProgram bound
// to this object, whose RunScript gives the run's code. ReleaseWorkers passes the request on to
// each program in livePrograms_. GetApplicationMutexes walks the elements from GetTopProgram and
// its following siblings, reading each Mutex and Semaphore child of each BootCheck element in
// document order.
SettingXml::SettingXml() = default;
// The program goes first: it leaves the list of live programs.
SettingXml::~SettingXml() { currentProgram.reset(); }

// An empty path starts from the element FindElement gives for it. Any other path must name a
// Program element, else error 9 is thrown, and the run starts at that element's first child.
unsigned SettingXml::RunProgram(const tstring& path) {
  const TiXmlElement* element = FindElement(path);
  const TiXmlElement* start = element;
  if (!path.empty()) {
    if (element->ValueStr() != "Program") throw SettingXmlError(9, path);
    start = element->FirstChildElement();
  }
  // ResetForRun comes before the new program object is made, so RunScript writes into a record
  // prepared for this run.
  result.ResetForRun();
  // Replacing currentProgram ends this object's hold on the program of the previous run.
  currentProgram = std::make_shared<SettingXmlProgram>(*this);
  return currentProgram->RunScript(start, result);
}

unsigned SettingXml::RunTopProgram() { return RunProgram(tstring()); }

void SettingXml::ReleaseWorkers() {
  for (SettingXmlProgram* program : livePrograms_) program->ReleaseWorkers();
}

namespace {

// A count attribute: absent or empty is 0; other text that is not a
// decimal number is traced and counts 0.
uint32_t ReadCount(const SettingXml& xml, const TiXmlElement* element, const char* attribute,
                   const tstring& entryName, const wchar_t* message) {
  // The text goes through ReadAttributeText, so placeholders are expanded before the number is
  // parsed.
  const tstring text = xml.ReadAttributeText(element->Attribute(attribute));
  if (text.empty()) return 0;
  const auto count = ParseUnsigned32(text);
  // ParseUnsigned32 gives an empty result for text that is not a decimal number; the trace names
  // the entry and the attribute that was wrong.
  if (!count)
    LibHarbor::DebugTrace(_T("[XML] Kestrel::Harbor::LibSettingXml::SettingXml::GetApplicationMutexes : %s%s "),
                          entryName.c_str(), FromWide(message).c_str());
  return count.value_or(0);
}

}  // namespace

ApplicationMutexes SettingXml::GetApplicationMutexes() const {
  ApplicationMutexes list;
  // Only the top program and its following siblings are searched, so a BootCheck nested inside a
  // Program is not read; other elements are skipped.
  for (const TiXmlElement* check = GetTopProgram(); check; check = check->NextSiblingElement()) {
    if (check->ValueStr() != "BootCheck") continue;
    for (const TiXmlElement* entry = check->FirstChildElement(); entry; entry = entry->NextSiblingElement()) {
      // A child other than Mutex or Semaphore is ignored.
      if (entry->ValueStr() == "Mutex") {
        // checkExist is on only for exactly "true"; "TRUE" or an absent attribute leaves it off.
        list.AddMutex(ReadAttributeText(entry->Attribute("name")),
                      ReadAttributeText(entry->Attribute("checkExist")) == _T("true"));
      } else if (entry->ValueStr() == "Semaphore") {
        const tstring name = ReadAttributeText(entry->Attribute("name"));
        // Each count is 0 when its attribute is absent, empty or not a number.
        const uint32_t initialCount = ReadCount(*this, entry, "initialCount", name, L"のinitialCount属性値が数値ではない");
        const uint32_t maximumCount = ReadCount(*this, entry, "maximumCount", name, L"のmaximumCount属性値が数値ではない");
        const uint32_t useCount = ReadCount(*this, entry, "useCount", name, L"のuseCount属性値が数値ではない");
        list.AddSemaphore(name, initialCount, maximumCount, useCount,
                          ReadAttributeText(entry->Attribute("useMaximumCount")) == _T("true"));
      }
    }
  }
  return list;
}

}  // namespace Kestrel::Harbor::LibSettingXml
