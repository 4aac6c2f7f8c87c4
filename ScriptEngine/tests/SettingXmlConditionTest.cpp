// Conditions: three-valued And/Or, comparisons, and the system values of
// several Windows versions and of the running system.
#include <gtest/gtest.h>

#include "ScriptEngine/SettingXmlCondition.h"
#include "ScriptTestSupport.h"

using namespace Kestrel::Harbor;
using namespace Kestrel::Harbor::LibSettingXml;
using namespace Kestrel::Testing;
using boost::logic::indeterminate;

namespace {

// Plain three-state result for the assertions. A boost tribool compared with == yields another
// tribool, and an indeterminate one never tests as equal, so EXPECT_EQ cannot check Unknown on
// ConditionValue directly.
enum class Truth { False, True, Unknown };

// The indeterminate test must come first, because an indeterminate value converts to false and
// would otherwise be reported as False.
Truth Of(ConditionValue value) {
  if (indeterminate(value)) return Truth::Unknown;
  return value ? Truth::True : Truth::False;
}

class Conditions : public ::testing::Test {
 protected:
  // Gives the conditions something to read: a top-level Set named setting, a Set n inside group g
  // (read below as g:n), and the return parameters one=1 and word=abc.
  void SetUp() override {
    LoadScript(xml, folder, "<Set name=\"setting\" value=\"from set\"/><Group name=\"g\"><Set name=\"n\" value=\"12\"/></Group>");
    xml.result.returnParameters[L"one"] = L"1";
    xml.result.returnParameters[L"word"] = L"abc";
  }
  // Evaluates the root element with a fresh SettingXmlCondition over the fixture's xml, so each
  // call sees the fields and parameters as they are at that moment.
  Truth Evaluate(const std::string& element) {
    TiXmlDocument document;
    document.Parse(element.c_str());
    EXPECT_FALSE(document.Error()) << element;
    return Of(SettingXmlCondition(xml).EvaluateSingleCondition(document.RootElement()));
  }
  TempFolder folder;
  SettingXml xml;
};

// kTrue and kFalse compare one with 1 and with 2. kNoName and kNoValue each lack an attribute, and
// the cases below expect each of them alone to be Unknown.
const char kTrue[] = "<Equal name=\"one\" value=\"1\"/>";
const char kFalse[] = "<Equal name=\"one\" value=\"2\"/>";
const char kNoName[] = "<Equal value=\"1\"/>";
const char kNoValue[] = "<Equal name=\"one\"/>";

// Group("Or", {kFalse, kTrue}) gives <Or>, both Equal elements and </Or>. An empty list gives an
// element with no members.
std::string Group(const char* kind, std::initializer_list<const char*> members) {
  std::string text = std::string("<") + kind + ">";
  for (const char* member : members) text += member;
  return text + "</" + kind + ">";
}

}  // namespace

// An empty And is True and an empty Or is False. In an And the order matters: with kFalse first
// the result is False, while kNoName first gives Unknown. In an Or, any Unknown member makes the
// whole Unknown, even after a True. Element names are case-sensitive, so equal and the unknown
// Same are Unknown.
TEST_F(Conditions, AndOrAreThreeValued) {
  struct Case {
    std::string element;
    Truth expected;
  } cases[] = {
      {Group("And", {}), Truth::True},
      {Group("Or", {}), Truth::False},
      {Group("And", {kTrue, kTrue}), Truth::True},
      {Group("And", {kTrue, kFalse}), Truth::False},
      {Group("And", {kFalse, kNoName}), Truth::False},
      {Group("And", {kNoName, kFalse}), Truth::Unknown},
      {Group("And", {kTrue, kNoName}), Truth::Unknown},
      {Group("And", {kNoValue, kTrue}), Truth::Unknown},
      {Group("Or", {kFalse, kFalse}), Truth::False},
      {Group("Or", {kFalse, kTrue}), Truth::True},
      {Group("Or", {kTrue, kNoValue}), Truth::Unknown},
      {Group("Or", {kNoName, kTrue}), Truth::Unknown},
      {Group("Or", {kFalse, kNoName}), Truth::Unknown},
      {"<And>" + Group("Or", {kFalse, kTrue}) + Group("And", {}) + "</And>", Truth::True},
      {"<Or>" + Group("And", {kTrue, kFalse}) + Group("Or", {}) + "</Or>", Truth::False},
      {"<Or>" + Group("And", {kNoName}) + kTrue + "</Or>", Truth::Unknown},
      {kNoName, Truth::Unknown},
      {kNoValue, Truth::Unknown},
      {"<equal name=\"one\" value=\"1\"/>", Truth::Unknown},
      {"<Same name=\"one\" value=\"1\"/>", Truth::Unknown},
  };
  for (const Case& c : cases) EXPECT_EQ(c.expected, Evaluate(c.element)) << c.element;
}

// Two values compare as numbers only when both read as numbers, so +2600, 2.6e3 and 2600.0 all
// equal 2600, but a leading blank or a trailing letter makes the pair text. Text compares
// case-sensitively by code unit: 10 is not greater than 9x because 1 sorts before 9, and abc is
// greater than abB because c (0x63) follows B (0x42).
TEST_F(Conditions, ComparisonsAreNumericWhenBothSidesAreNumbers) {
  xml.result.returnParameters[L"build"] = L"2600";
  xml.result.returnParameters[L"five"] = L"5";
  xml.result.returnParameters[L"sp"] = L"Service Pack 3";
  xml.result.returnParameters[L"ten"] = L"10";
  struct Case {
    const char* element;
    Truth expected;
  } cases[] = {
      {"<Equal name=\"build\" value=\"2600\"/>", Truth::True},
      {"<Equal name=\"build\" value=\"2600.0\"/>", Truth::True},
      {"<Equal name=\"build\" value=\"2.6e3\"/>", Truth::True},
      {"<Equal name=\"build\" value=\"+2600\"/>", Truth::True},
      {"<Equal name=\"build\" value=\" 2600\"/>", Truth::False},  // text now
      {"<GreaterEqual name=\"five\" value=\"6\"/>", Truth::False},
      {"<LessThan name=\"five\" value=\"5.1\"/>", Truth::True},
      {"<GreaterThan name=\"ten\" value=\"9\"/>", Truth::True},    // as numbers
      {"<GreaterThan name=\"ten\" value=\"9x\"/>", Truth::False},  // as texts: "10" < "9x"
      {"<LessEqual name=\"ten\" value=\"10\"/>", Truth::True},
      {"<NotEqual name=\"ten\" value=\"10.000\"/>", Truth::False},
      {"<Equal name=\"sp\" value=\"Service Pack 3\"/>", Truth::True},
      {"<Equal name=\"sp\" value=\"service pack 3\"/>", Truth::False},
      {"<LessThan name=\"sp\" value=\"Service Pack 3a\"/>", Truth::True},  // a prefix sorts first
      {"<GreaterThan name=\"word\" value=\"abB\"/>", Truth::True},         // by code unit
      {"<Equal name=\"isSetIpv6\" value=\"true\"/>", Truth::True},
      {"<Equal name=\"isSetNtp\" value=\"false\"/>", Truth::True},
      {"<Equal name=\"setting\" value=\"from set\"/>", Truth::True},
      {"<Equal name=\"g:n\" value=\"12\"/>", Truth::True},
      {"<Equal name=\"nothing\" value=\"\"/>", Truth::True},
      {"<LessThan name=\"nothing\" value=\"1\"/>", Truth::True},  // empty text before "1"
      {"<Equal name=\"%%Major%%\" value=\"\"/>", Truth::True},    // the name is not expanded
  };
  // By default isSetIpv6 reads as true and isSetNtp as false. A name with no parameter, Set or
  // flag reads as empty text, and %%Major%% is looked up exactly as written.
  for (const Case& c : cases) EXPECT_EQ(c.expected, Evaluate(c.element)) << c.element;

  // Flipping the fields changes what the same names read at the next evaluation, so the flags are
  // read when a condition runs.
  xml.isSetIpv6 = false;
  xml.isSetNtp = true;
  EXPECT_EQ(Truth::True, Evaluate("<Equal name=\"isSetIpv6\" value=\"false\"/>"));
  EXPECT_EQ(Truth::True, Evaluate("<Equal name=\"isSetNtp\" value=\"true\"/>"));
  // A return parameter goes before a Set of the same name.
  xml.result.returnParameters[L"setting"] = L"returned";
  EXPECT_EQ(Truth::True, Evaluate("<Equal name=\"setting\" value=\"returned\"/>"));
}

// Each Then or Else belongs to the Condition before it, so the early Then and the Stray element
// show nothing. The first Condition takes its Then. isSetNtp is false, so the second Condition
// takes its Else even though that Else stands before its Then. An empty Condition, or one whose
// member is Unknown, runs neither branch.
TEST_F(Conditions, IfRunsThenOrElseOfTheLastCondition) {
  RecordingShell shell;
  xml.shell = &shell;
  LoadScript(xml, folder,
             "<If><Then><MessageBox>early then</MessageBox></Then>"
             "<Condition><Equal name=\"isSetIpv6\" value=\"true\"/><Equal name=\"isSetIpv6\" value=\"false\"/></Condition>"
             "<Then><MessageBox>then 1</MessageBox></Then><Else><MessageBox>else 1</MessageBox></Else>"
             "<Stray/>"
             "<Condition><Equal name=\"isSetNtp\" value=\"true\"/></Condition>"
             "<Else><MessageBox>else 2</MessageBox></Else><Then><MessageBox>then 2</MessageBox></Then>"
             "<Condition/><Then><MessageBox>empty then</MessageBox></Then><Else><MessageBox>empty else</MessageBox></Else>"
             "<Condition><Equal value=\"x\"/></Condition><Else><MessageBox>unknown else</MessageBox></Else>"
             "</If>");
  EXPECT_EQ(0u, xml.RunProgram(L""));
  std::vector<std::wstring> shown;
  for (const auto& call : shell.calls) shown.push_back(call.text);
  EXPECT_EQ((std::vector<std::wstring>{L"then 1", L"else 2"}), shown);
}

namespace {

// Judging by kExpected, the columns are: label, major, minor, build, platform, service pack text
// with its major and minor, suite mask, product type, a flag with the processor architecture, and
// a flag with the product-info type. A false flag leaves that value empty.
const WindowsCase kWindows[] = {
    {L"2000 SP4", 5, 0, 2195, 2, L"Service Pack 4", 4, 0, 0x0000, 1, false, 0, false, 0},
    {L"XP SP3", 5, 1, 2600, 2, L"Service Pack 3", 3, 0, 0x0300 /* single user, personal */, 1, true, 0, false, 0},
    {L"Vista SP2", 6, 0, 6002, 2, L"Service Pack 2", 2, 0, 0x0100, 1, true, 0, true, 6 /* business */},
    {L"7 SP1 x64", 6, 1, 7601, 2, L"Service Pack 1", 1, 0, 0x0110 /* terminal */, 1, true, 9, true, 1},
    {L"8", 6, 2, 9200, 2, L"", 0, 0, 0x0100, 1, true, 9, true, 0x30 /* professional */},
};

// Expected text of one system value for each kWindows row, matched by index.
struct Expected {
  const wchar_t* name;
  const wchar_t* values[5];  // per case above
};

// Suite values are the masked bits in decimal, not 0 or 1. For example, 0x0300 splits into 0x0200
// (512, personal) and 0x0100 (256, single user), and 0x30 gives pdwReturnedProductType 48.
const Expected kExpected[] = {
    {L"dwMajorVersion", {L"5", L"5", L"6", L"6", L"6"}},
    {L"dwMinorVersion", {L"0", L"1", L"0", L"1", L"2"}},
    {L"dwBuildNumber", {L"2195", L"2600", L"6002", L"7601", L"9200"}},
    {L"dwPlatformId", {L"2", L"2", L"2", L"2", L"2"}},
    {L"szCSDVersion", {L"Service Pack 4", L"Service Pack 3", L"Service Pack 2", L"Service Pack 1", L""}},
    {L"wServicePackMajor", {L"4", L"3", L"2", L"1", L"0"}},
    {L"wServicePackMinor", {L"0", L"0", L"0", L"0", L"0"}},
    {L"wProductType", {L"1", L"1", L"1", L"1", L"1"}},
    {L"VER_SUITE_TERMINAL", {L"0", L"0", L"0", L"16", L"0"}},
    {L"VER_SUITE_PERSONAL", {L"0", L"512", L"0", L"0", L"0"}},
    {L"VER_SUITE_SINGLEUSERTS", {L"0", L"256", L"256", L"256", L"256"}},
    {L"VER_SUITE_WH_SERVER", {L"0", L"0", L"0", L"0", L"0"}},
    {L"wProcessorArchitecture", {L"", L"0", L"0", L"9", L"9"}},
    {L"pdwReturnedProductType", {L"", L"", L"6", L"1", L"48"}},
    {L"SM_MEDIACENTER", {L"1", L"1", L"1", L"1", L"1"}},
    {L"SM_TABLETPC", {L"0", L"0", L"0", L"0", L"0"}},
};

}  // namespace

// xml.systemInfo is repointed in each iteration before any lookup, because the previous source is
// destroyed at the end of its iteration.
TEST_F(Conditions, SystemValuesOfEachWindows) {
  for (size_t i = 0; i < std::size(kWindows); ++i) {
    TableSystemInfo source(kWindows[i]);
    xml.systemInfo = &source;
    for (const Expected& e : kExpected)
      EXPECT_EQ(e.values[i], SettingXmlCondition(xml).GetSystemValue(e.name)) << kWindows[i].label << " " << e.name;
  }
}

// On XP, major 5 is below 6, and 5 < 5.1 holds because both sides read as numbers. The
// product-info value is empty on that row.
TEST_F(Conditions, ScriptsTestTheWindowsVersion) {
  TableSystemInfo xp(kWindows[1]);
  xml.systemInfo = &xp;
  EXPECT_EQ(Truth::False, Evaluate("<GreaterEqual name=\"dwMajorVersion\" value=\"6\"/>"));
  EXPECT_EQ(Truth::True, Evaluate("<LessThan name=\"dwMajorVersion\" value=\"5.1\"/>"));
  EXPECT_EQ(Truth::True, Evaluate("<Equal name=\"szCSDVersion\" value=\"Service Pack 3\"/>"));
  EXPECT_EQ(Truth::True, Evaluate("<Equal name=\"dwBuildNumber\" value=\"2600.0\"/>"));
  EXPECT_EQ(Truth::True, Evaluate("<Equal name=\"pdwReturnedProductType\" value=\"\"/>"));
  TableSystemInfo windows2000(kWindows[0]);
  xml.systemInfo = &windows2000;
  // Empty text against a number compares as text.
  EXPECT_EQ(Truth::True, Evaluate("<LessThan name=\"wProcessorArchitecture\" value=\"0\"/>"));
  // On 7, the terminal bit reads 16. The product info query receives the row's major, minor and
  // service pack major and minor (6, 1, 1, 0) in that order.
  TableSystemInfo seven(kWindows[3]);
  xml.systemInfo = &seven;
  EXPECT_EQ(Truth::True, Evaluate("<NotEqual name=\"VER_SUITE_TERMINAL\" value=\"0\"/>"));
  EXPECT_EQ(Truth::True, Evaluate("<And><Equal name=\"dwMajorVersion\" value=\"6\"/>"
                                  "<Equal name=\"dwMinorVersion\" value=\"1\"/>"
                                  "<Equal name=\"wProcessorArchitecture\" value=\"9\"/></And>"));
  EXPECT_EQ(Truth::True, Evaluate("<Equal name=\"pdwReturnedProductType\" value=\"1\"/>"));
  EXPECT_EQ(std::vector<DWORD>({6, 1, 1, 0}), seven.productInfoArguments);
}

// A failing version query raises 17 and a failing product-info query raises 18, each message
// carrying the last error. failExtended fails the service pack and product type lookups, while the
// 0 shows dwMajorVersion still succeeds.
TEST_F(Conditions, FailingVersionQueriesThrow) {
  TableSystemInfo source(kWindows[3]);
  xml.systemInfo = &source;
  source.failVersion = true;
  std::wstring message;
  EXPECT_EQ(17, ErrorCodeOf([&] { Evaluate("<Equal name=\"dwMajorVersion\" value=\"6\"/>"); }, &message));
  EXPECT_NE(std::wstring::npos, message.find(L"GetLastError=1150ld"));
  source.failVersion = false;
  source.failExtended = true;
  EXPECT_EQ(17, ErrorCodeOf([&] { Evaluate("<Equal name=\"wServicePackMajor\" value=\"1\"/>"); }));
  EXPECT_EQ(17, ErrorCodeOf([&] { Evaluate("<Equal name=\"pdwReturnedProductType\" value=\"1\"/>"); }));
  EXPECT_EQ(0, ErrorCodeOf([&] { Evaluate("<Equal name=\"dwMajorVersion\" value=\"6\"/>"); }));
  source.failExtended = false;
  source.failProductInfo = true;
  EXPECT_EQ(18, ErrorCodeOf([&] { Evaluate("<Equal name=\"pdwReturnedProductType\" value=\"1\"/>"); }, &message));
  EXPECT_NE(std::wstring::npos, message.find(L"GetLastError=1168ld"));
  // The error ends the program run.
  RecordingShell shell;
  xml.shell = &shell;
  LoadScript(xml, folder,
             "<If><Condition><Equal name=\"pdwReturnedProductType\" value=\"1\"/></Condition><Then/></If>"
             "<MessageBox>never</MessageBox>");
  EXPECT_EQ(18, ErrorCodeOf([&] { xml.RunProgram(L""); }));
  EXPECT_TRUE(shell.calls.empty());
}

// With no TableSystemInfo, the values come from the running system and must match the same APIs
// called directly. The architecture must equal both AMD64 and the native value, so this expects an
// x64 machine.
TEST_F(Conditions, RunningSystemGivesItsOwnValues) {
  OSVERSIONINFOEXW version{};
  // The size field tells GetVersionExW which structure it received; the EX size makes it fill the
  // service pack and suite fields as well.
  version.dwOSVersionInfoSize = sizeof(version);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
  ASSERT_TRUE(GetVersionExW(reinterpret_cast<OSVERSIONINFOW*>(&version)));
#pragma GCC diagnostic pop
  SYSTEM_INFO native{};
  GetNativeSystemInfo(&native);
  SettingXmlCondition condition(xml);
  EXPECT_EQ(std::to_wstring(version.dwMajorVersion), condition.GetSystemValue(L"dwMajorVersion"));
  EXPECT_EQ(std::to_wstring(version.dwMinorVersion), condition.GetSystemValue(L"dwMinorVersion"));
  EXPECT_EQ(std::to_wstring(version.dwBuildNumber), condition.GetSystemValue(L"dwBuildNumber"));
  EXPECT_EQ(L"2", condition.GetSystemValue(L"dwPlatformId"));
  EXPECT_EQ(version.szCSDVersion, condition.GetSystemValue(L"szCSDVersion"));
  EXPECT_EQ(std::to_wstring(version.wProductType), condition.GetSystemValue(L"wProductType"));
  EXPECT_EQ(std::to_wstring(version.wSuiteMask & VER_SUITE_SINGLEUSERTS),
            condition.GetSystemValue(L"VER_SUITE_SINGLEUSERTS"));
  EXPECT_EQ(std::to_wstring(PROCESSOR_ARCHITECTURE_AMD64), condition.GetSystemValue(L"wProcessorArchitecture"));
  EXPECT_EQ(std::to_wstring(native.wProcessorArchitecture), condition.GetSystemValue(L"wProcessorArchitecture"));
  EXPECT_EQ(std::to_wstring(GetSystemMetrics(SM_SERVERR2)), condition.GetSystemValue(L"SM_SERVERR2"));
  DWORD product = 0;
  ASSERT_TRUE(GetProductInfo(version.dwMajorVersion, version.dwMinorVersion, version.wServicePackMajor,
                             version.wServicePackMinor, &product));
  EXPECT_EQ(std::to_wstring(product), condition.GetSystemValue(L"pdwReturnedProductType"));
  EXPECT_NE(L"", condition.GetSystemValue(L"pdwReturnedProductType"));
}
