#pragma once
#include <tinyxml.h>

#include "ScriptEngine/ProgramResult.h"

namespace Kestrel::Harbor::LibSettingXml {

class SettingXml;

// The If element: its Condition, Then and Else children in document order.
class SettingXmlBranch {
 public:
  explicit SettingXmlBranch(SettingXml& owner) : owner_(&owner) {}

  // Runs the If whose first child is given; returns the run flags of the
  // Then and Else parts that ran.
  unsigned If(ProgramResult& result, const TiXmlElement* firstChild);

 private:
  SettingXml* owner_;
};

}  // namespace Kestrel::Harbor::LibSettingXml
