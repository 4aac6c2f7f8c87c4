/*
 * Evaluates a Condition element to true, false or indeterminate. A comparison element gives its
 * operator by its tag name, its left side by the name attribute and its right side by the value
 * attribute; And and Or combine nested elements. GetSystemValue resolves the name: first the fixed
 * table of operating-system values read through the owner's SystemInfoSource, then engine flags,
 * return parameters of the last run and Set elements. The two sides are compared as numbers when
 * both parse as doubles, and as text otherwise.
 */
#include "ScriptEngine/SettingXmlCondition.h"

#include <functional>
#include <map>

#include "ScriptEngine/NumberText.h"
#include "ScriptEngine/SettingXml.h"
#include "ScriptEngine/SettingXmlError.h"
#include "ScriptEngine/SystemInfoSource.h"
#include "ScriptEngine/TextConversion.h"
#include "ScriptEngine/XmlTrace.h"

namespace Kestrel::Harbor::LibSettingXml {

using boost::logic::indeterminate;

namespace {

// The SystemInfoSource query that answers each table name.
enum class Provider { VersionInfo, ProcessorArchitecture, SystemMetric, ProductType };

const std::map<tstring, Provider>& SystemValueNames() {
  // Names found in this table always go to a provider. Any other name falls through to engine
  // flags, return parameters and Set elements.
  static const std::map<tstring, Provider> names = {
      {_T("dwMajorVersion"), Provider::VersionInfo},
      {_T("dwMinorVersion"), Provider::VersionInfo},
      {_T("dwBuildNumber"), Provider::VersionInfo},
      {_T("dwPlatformId"), Provider::VersionInfo},
      {_T("szCSDVersion"), Provider::VersionInfo},
      {_T("wServicePackMajor"), Provider::VersionInfo},
      {_T("wServicePackMinor"), Provider::VersionInfo},
      {_T("wProductType"), Provider::VersionInfo},
      {_T("VER_SUITE_SMALLBUSINESS"), Provider::VersionInfo},
      {_T("VER_SUITE_ENTERPRISE"), Provider::VersionInfo},
      {_T("VER_SUITE_BACKOFFICE"), Provider::VersionInfo},
      {_T("VER_SUITE_COMMUNICATIONS"), Provider::VersionInfo},
      {_T("VER_SUITE_TERMINAL"), Provider::VersionInfo},
      {_T("VER_SUITE_SMALLBUSINESS_RESTRICTED"), Provider::VersionInfo},
      {_T("VER_SUITE_EMBEDDEDNT"), Provider::VersionInfo},
      {_T("VER_SUITE_DATACENTER"), Provider::VersionInfo},
      {_T("VER_SUITE_SINGLEUSERTS"), Provider::VersionInfo},
      {_T("VER_SUITE_PERSONAL"), Provider::VersionInfo},
      {_T("VER_SUITE_BLADE"), Provider::VersionInfo},
      {_T("VER_SUITE_EMBEDDED_RESTRICTED"), Provider::VersionInfo},
      {_T("VER_SUITE_SECURITY_APPLIANCE"), Provider::VersionInfo},
      {_T("VER_SUITE_STORAGE_SERVER"), Provider::VersionInfo},
      {_T("VER_SUITE_COMPUTE_SERVER"), Provider::VersionInfo},
      {_T("VER_SUITE_WH_SERVER"), Provider::VersionInfo},
      {_T("wProcessorArchitecture"), Provider::ProcessorArchitecture},
      {_T("SM_TABLETPC"), Provider::SystemMetric},
      {_T("SM_MEDIACENTER"), Provider::SystemMetric},
      {_T("SM_STARTER"), Provider::SystemMetric},
      {_T("SM_SERVERR2"), Provider::SystemMetric},
      {_T("pdwReturnedProductType"), Provider::ProductType},
  };
  return names;
}

const std::map<tstring, DWORD>& SuiteMaskNames() {
  // The bit each suite name tests within wSuiteMask.
  static const std::map<tstring, DWORD> names = {
      {_T("VER_SUITE_SMALLBUSINESS"), 0x1},        {_T("VER_SUITE_ENTERPRISE"), 0x2},
      {_T("VER_SUITE_BACKOFFICE"), 0x4},           {_T("VER_SUITE_COMMUNICATIONS"), 0x8},
      {_T("VER_SUITE_TERMINAL"), 0x10},            {_T("VER_SUITE_SMALLBUSINESS_RESTRICTED"), 0x20},
      {_T("VER_SUITE_EMBEDDEDNT"), 0x40},          {_T("VER_SUITE_DATACENTER"), 0x80},
      {_T("VER_SUITE_SINGLEUSERTS"), 0x100},       {_T("VER_SUITE_PERSONAL"), 0x200},
      {_T("VER_SUITE_BLADE"), 0x400},              {_T("VER_SUITE_EMBEDDED_RESTRICTED"), 0x800},
      {_T("VER_SUITE_SECURITY_APPLIANCE"), 0x1000}, {_T("VER_SUITE_STORAGE_SERVER"), 0x2000},
      {_T("VER_SUITE_COMPUTE_SERVER"), 0x4000},    {_T("VER_SUITE_WH_SERVER"), 0x8000},
  };
  return names;
}

const std::map<tstring, int>& SystemMetricNames() {
  // The index passed to GetSystemMetric for each name.
  static const std::map<tstring, int> names = {
      {_T("SM_TABLETPC"), 86}, {_T("SM_MEDIACENTER"), 87}, {_T("SM_STARTER"), 88}, {_T("SM_SERVERR2"), 89}};
  return names;
}

template <typename T>
ConditionValue Compare(const T& a, const T& b, const std::string& operatorName) {
  // The operator is the tag name; an unknown tag gives indeterminate, not false.
  if (operatorName == "Equal") return a == b;
  if (operatorName == "NotEqual") return a != b;
  if (operatorName == "GreaterThan") return a > b;
  if (operatorName == "GreaterEqual") return a >= b;
  if (operatorName == "LessThan") return a < b;
  if (operatorName == "LessEqual") return a <= b;
  return indeterminate;
}

OSVERSIONINFO BasicVersion(const SystemInfoSource& source) {
  OSVERSIONINFO info{};
  DWORD error = 0;
  // A failed version query throws code 17 with the error that the source reported.
  if (!source.GetVersion(info, error)) throw SettingXmlError(17, static_cast<unsigned long>(error));
  return info;
}

OSVERSIONINFOEX ExtendedVersion(const SystemInfoSource& source) {
  OSVERSIONINFOEX info{};
  DWORD error = 0;
  if (!source.GetExtendedVersion(info, error)) throw SettingXmlError(17, static_cast<unsigned long>(error));
  return info;
}

tstring Decimal(unsigned long value) { return ToText(value); }

}  // namespace

ConditionValue SettingXmlCondition::Evaluate(const TiXmlElement* condition) {
  const TiXmlElement* first = condition->FirstChildElement();
  // A Condition with no child elements is indeterminate.
  if (!first) return indeterminate;
  // Only the first child is evaluated; any others are traced and ignored.
  if (first->NextSiblingElement())
    XmlTrace(_T("SettingXmlCondition::Evaluate"), L"Condition要素直下に複数の要素が存在");
  return EvaluateSingleCondition(first);
}

ConditionValue SettingXmlCondition::EvaluateSingleCondition(const TiXmlElement* element) {
  const TCHAR* const where = _T("SettingXmlCondition::EvaluateSingleCondition");
  const std::string& operatorName = element->ValueStr();
  if (operatorName == "And") return EvaluateAnd(element->FirstChildElement());
  if (operatorName == "Or") return EvaluateOr(element->FirstChildElement());

  const char* nameAttribute = element->Attribute("name");
  if (!nameAttribute) {
    XmlTrace(where, L"評価要素でname属性が存在しない");
    return indeterminate;
  }
  // The name is resolved before the value attribute is checked, so a code 17 or 18 thrown by the
  // lookup happens even when value is missing.
  const tstring named = GetSystemValue(FromDocument(nameAttribute));
  const char* valueAttribute = element->Attribute("value");
  if (!valueAttribute) {
    XmlTrace(where, L"評価要素でvalue属性が存在しない");
    return indeterminate;
  }
  // Only the given side goes through ReadAttributeText, which converts, cuts and expands it; the
  // name is only converted.
  const tstring given = owner_->ReadAttributeText(valueAttribute);

  const auto namedNumber = ParseDouble(named);
  const auto givenNumber = ParseDouble(given);
  // For example, named "10" and given "9" compare as numbers, 10 > 9; as text, "10" would sort
  // before "9". An empty side is not a number, so both sides are then compared as text.
  if (namedNumber && givenNumber) return CompareNumbers(*namedNumber, *givenNumber, operatorName);
  return CompareTexts(named, given, operatorName);
}

ConditionValue SettingXmlCondition::EvaluateAnd(const TiXmlElement* firstMember) {
  for (const TiXmlElement* member = firstMember; member; member = member->NextSiblingElement()) {
    const ConditionValue value = EvaluateSingleCondition(member);
    // Members are evaluated in order, and the first indeterminate or false member decides the
    // result. An And with no members is true.
    if (indeterminate(value)) return indeterminate;
    if (!value) return false;
  }
  return true;
}

ConditionValue SettingXmlCondition::EvaluateOr(const TiXmlElement* firstMember) {
  bool any = false;
  for (const TiXmlElement* member = firstMember; member; member = member->NextSiblingElement()) {
    const ConditionValue value = EvaluateSingleCondition(member);
    // Or does not stop at a true member: any later indeterminate member still makes the result
    // indeterminate. An Or with no members is false.
    if (indeterminate(value)) return indeterminate;
    if (value) any = true;
  }
  return any;
}

ConditionValue SettingXmlCondition::CompareNumbers(double named, double given, const std::string& operatorName) {
  return Compare(named, given, operatorName);
}

ConditionValue SettingXmlCondition::CompareTexts(const tstring& named, const tstring& given,
                                                 const std::string& operatorName) {
  return Compare(named, given, operatorName);
}

tstring SettingXmlCondition::GetSystemValue(const tstring& name) {
  const auto provider = SystemValueNames().find(name);
  if (provider != SystemValueNames().end()) {
    // The switch covers every Provider, so each name found in the table returns from one of its
    // providers.
    switch (provider->second) {
      case Provider::VersionInfo:
        return GetVersionInfoValue(name);
      case Provider::ProcessorArchitecture:
        return GetProcessorArchitectureValue(name);
      case Provider::SystemMetric:
        return GetSystemMetricValue(name);
      case Provider::ProductType:
        return GetProductTypeValue(name);
    }
  }
#ifndef KESTREL_NARROW_ENGINE
  // These engine flags are read only in builds without KESTREL_NARROW_ENGINE.
  if (name == _T("isSetIpv6")) return owner_->GetIsSetIpv6();
  if (name == _T("isSetNtp")) return owner_->GetIsSetNtp();
#endif
  const tstring returned = owner_->result.GetReturnParameter(name);
  // An empty return parameter counts as absent, so the lookup goes on to Set elements.
  if (!returned.empty()) return returned;
  // A name that is neither a Set path nor anything else above gives empty text, which is then
  // compared as text.
  if (owner_->HasSetElement(name)) return owner_->GetValue(name);
  return {};
}

tstring SettingXmlCondition::GetVersionInfoValue(const tstring& name) {
  const SystemInfoSource& source = owner_->SystemInfo();
  // The basic version is read for every version name, including those answered from the extended
  // record.
  const OSVERSIONINFO basic = BasicVersion(source);
  if (name == _T("dwMajorVersion")) return Decimal(basic.dwMajorVersion);
  if (name == _T("dwMinorVersion")) return Decimal(basic.dwMinorVersion);
  if (name == _T("dwBuildNumber")) return Decimal(basic.dwBuildNumber);
  if (name == _T("dwPlatformId")) return Decimal(basic.dwPlatformId);
  if (name == _T("szCSDVersion")) return basic.szCSDVersion;
  // When the major version is below 5, the extended names give empty text and the extended query
  // is never made.
  if (basic.dwMajorVersion < 5) return {};

  const OSVERSIONINFOEX extended = ExtendedVersion(source);
  if (name == _T("wServicePackMajor")) return Decimal(extended.wServicePackMajor);
  if (name == _T("wServicePackMinor")) return Decimal(extended.wServicePackMinor);
  if (name == _T("wProductType")) return Decimal(extended.wProductType);
  const auto bit = SuiteMaskNames().find(name);
  if (bit == SuiteMaskNames().end()) return {};
  // The value is the masked bit or 0, so a suite name whose bit is 0x10 and set gives "16".
  return Decimal(extended.wSuiteMask & bit->second);
}

tstring SettingXmlCondition::GetProcessorArchitectureValue(const tstring&) {
  const SystemInfoSource& source = owner_->SystemInfo();
  const OSVERSIONINFO basic = BasicVersion(source);
  // The value needs version 5.1 or later; older systems, or a native query that does not finish,
  // give empty text.
  if (basic.dwMajorVersion < 5 || (basic.dwMajorVersion == 5 && basic.dwMinorVersion < 1)) return {};
  SYSTEM_INFO info{};
  if (source.GetNativeSystemInfo(info) != SystemInfoSource::Call::Done) return {};
  return Decimal(info.wProcessorArchitecture);
}

tstring SettingXmlCondition::GetSystemMetricValue(const tstring& name) {
  const auto index = SystemMetricNames().find(name);
  if (index == SystemMetricNames().end()) return {};
  const int metric = owner_->SystemInfo().GetSystemMetric(index->second);
  // The metric integer is formatted as wide text and then converted to tstring.
  return FromWide(std::to_wstring(metric));
}

tstring SettingXmlCondition::GetProductTypeValue(const tstring&) {
  const SystemInfoSource& source = owner_->SystemInfo();
  // Systems with a major version below 6 give empty text before any product query is made.
  if (BasicVersion(source).dwMajorVersion < 6) return {};
  const OSVERSIONINFOEX extended = ExtendedVersion(source);
  DWORD productType = 0;
  DWORD error = 0;
  switch (source.GetProductInfo(extended.dwMajorVersion, extended.dwMinorVersion, extended.wServicePackMajor,
                                extended.wServicePackMinor, productType, error)) {
    // If the product query is missing the result is empty text; if it fails, code 18 is thrown
    // with its error.
    case SystemInfoSource::Call::Missing:
      return {};
    case SystemInfoSource::Call::Failed:
      throw SettingXmlError(18, static_cast<unsigned long>(error));
    case SystemInfoSource::Call::Done:
      break;
  }
  return Decimal(productType);
}

}  // namespace Kestrel::Harbor::LibSettingXml
