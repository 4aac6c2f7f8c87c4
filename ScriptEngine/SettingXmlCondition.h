#pragma once
#include <boost/logic/tribool.hpp>
#include <tinyxml.h>

#include "NetworkClient/Text.h"

namespace Kestrel::Harbor::LibSettingXml {

class SettingXml;

// True, false, or indeterminate when a condition has no truth value.
using ConditionValue = boost::logic::tribool;

// Comparisons and And/Or groups of a Condition, and the values they name.
class SettingXmlCondition {
 public:
  explicit SettingXmlCondition(SettingXml& owner) : owner_(&owner) {}

  // The one element of a Condition (null: indeterminate).
  ConditionValue Evaluate(const TiXmlElement* condition);
  ConditionValue EvaluateSingleCondition(const TiXmlElement* element);
  ConditionValue EvaluateAnd(const TiXmlElement* firstMember);
  ConditionValue EvaluateOr(const TiXmlElement* firstMember);
  static ConditionValue CompareNumbers(double named, double given, const std::string& operatorName);
  static ConditionValue CompareTexts(const tstring& named, const tstring& given, const std::string& operatorName);

  // The text of a condition name. Throws codes 17 and 18.
  tstring GetSystemValue(const tstring& name);
  tstring GetVersionInfoValue(const tstring& name);
  tstring GetProcessorArchitectureValue(const tstring& name);
  tstring GetSystemMetricValue(const tstring& name);
  tstring GetProductTypeValue(const tstring& name);

 private:
  SettingXml* owner_;
};

}  // namespace Kestrel::Harbor::LibSettingXml
