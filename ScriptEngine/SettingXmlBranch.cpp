/*
 * Runs an If element by walking its children in order. Each Condition replaces the current truth
 * value through SettingXmlCondition. Each later Then or Else runs in a new SettingXmlProgram when
 * it matches that value. One If may hold several Condition, Then and Else groups in a row.
 */
#include "ScriptEngine/SettingXmlBranch.h"

#include "ScriptEngine/SettingXml.h"
#include "ScriptEngine/SettingXmlCondition.h"
#include "ScriptEngine/SettingXmlProgram.h"
#include "ScriptEngine/TextConversion.h"
#include "ScriptEngine/XmlTrace.h"

namespace Kestrel::Harbor::LibSettingXml {

unsigned SettingXmlBranch::If(ProgramResult& result, const TiXmlElement* firstChild) {
  const TCHAR* const where = _T("SettingXmlBranch::If");
  unsigned flags = 0;
  // The value stays indeterminate until a Condition is met. A Condition that cannot be decided
  // sets it back to indeterminate, and the Then and Else elements after it are skipped with a
  // trace.
  ConditionValue current = boost::logic::indeterminate;
  for (const TiXmlElement* child = firstChild; child; child = child->NextSiblingElement()) {
    const std::string& name = child->ValueStr();
    if (name == "Condition") {
      current = SettingXmlCondition(*owner_).Evaluate(child);
    } else if (name == "Then" || name == "Else") {
      const bool isThen = name == "Then";
      if (boost::logic::indeterminate(current)) {
        XmlTrace(where, isThen ? L"Condition要素で評価されていないのにThen要素が存在"
                               : L"Condition要素で評価されていないのにElse要素が存在");
        continue;
      }
      // A Then runs only on true and an Else only on false.
      if (static_cast<bool>(current) != isThen) continue;
      flags |= SettingXmlProgram(*owner_).RunScript(child->FirstChildElement(), result);
      // Once a part reaches the application-exit flag, no later child of the If runs.
      if (flags & kApplicationExitReached) return flags;
    } else {
      XmlTrace(where, L"If要素内で想定外の要素が存在", FromDocument(child->Value()));
    }
  }
  return flags;
}

}  // namespace Kestrel::Harbor::LibSettingXml
