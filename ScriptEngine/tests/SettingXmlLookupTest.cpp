/*
 * Checks how SettingXml resolves colon-separated element paths in a fixture document, starting
 * from the Program named by topProgramName. The fixture loads the file before each test and then
 * sets the top program to Assay. Identify reduces a found element to its value attribute, or to
 * its element name when it has none, so each case can name what it expects. Failed lookups go
 * through ErrorCodeOf, which yields the thrown code and message. Separate tests cover the boolean
 * text accessors, the pre-run callback, and which ProgramResult fields survive ResetForRun.
 */
#include <gtest/gtest.h>

#include "NetworkClient/PathUtility.h"
#include "ScriptEngine/SettingXml.h"
#include "ScriptEngine/TextConversion.h"
#include "ScriptTestSupport.h"

using namespace Kestrel::Harbor;
using namespace Kestrel::Harbor::LibSettingXml;
using Kestrel::Testing::ErrorCodeOf;

namespace {

std::wstring FixturePath(const std::wstring& name) {
  return LibHarbor::PathUtility::GetModuleFolder() + L"\\fixtures\\engine\\" + name;
}

class Lookup : public ::testing::Test {
 protected:
  // topProgramName is set after Load, so Assay is the top program whatever Load itself stores
  // there; tests that change it start from this value.
  void SetUp() override {
    xml.xmlFileName = FixturePath(L"lookup.xml");
    xml.Load();
    xml.topProgramName = L"Assay";
  }
  // What identifies an element in the fixture: its value attribute, else
  // its element name.
  std::wstring Identify(const std::wstring& path) {
    // FindElement throws when the path is missing, as the code 7 test shows, so element is not
    // checked for null; TinyXML's Attribute returns null when the attribute is absent, and the
    // element name is used instead.
    const TiXmlElement* element = xml.FindElement(path);
    const char* value = element->Attribute("value");
    // Converts the document's char text to the wide string that the cases compare against,
    // including the non-ASCII case.
    return FromDocument(value ? value : element->Value());
  }
  SettingXml xml;
};

}  // namespace

TEST_F(Lookup, PathsFindTheirElements) {
  // Expected texts are what Identify returns. For example, the first element has no value
  // attribute, so "", "a", "a[0]" and "*" all give its element name, Group. A bare index or *
  // counts only named elements, and a colon descends into the element matched so far.
  struct Case {
    const wchar_t* path;
    const wchar_t* found;
  } cases[] = {
      {L"", L"Group"},
      {L"a", L"Group"},
      {L"a[0]", L"Group"},
      {L"a[1]", L"a[1]"},
      {L"a:b", L"a:b"},
      {L"a:b[1]", L"a:b[1]"},
      {L"*", L"Group"},
      {L"*[2]", L"c"},
      {L"[2]", L"c"},
      {L"[1]", L"a[1]"},  // the element without a name is never counted
      {L"c", L"c"},
      {L"downloadSkiff", L"Program"},
      {L"downloadSkiff:downloadFailed:inner", L"deep"},
      {L"a:*[1]", L"a:b[1]"},
      {L"leaf", L"Empty"},
      {L"a[99999999999]", L"Group"},  // an index beyond 32 bits counts as 0
      {L"\u540d\u524d", L"\u65e5\u672c\u8a9e\u306e\u5024"},
  };
  // EXPECT_NO_THROW keeps a throwing case from ending the loop; found then stays empty, so the
  // equality check reports that path as well.
  for (const Case& c : cases) {
    std::wstring found;
    EXPECT_NO_THROW(found = Identify(c.path)) << c.path;
    EXPECT_EQ(c.found, found) << c.path;
  }
}

TEST_F(Lookup, MissingPathsFailWithCode7NamingTheWholePath) {
  // Each path stops at a different point: an unknown name, an index past the last match, a child
  // under leaf, text after an index, an empty segment, a segment too many, and a name that differs
  // only in case.
  for (const wchar_t* path : {L"missing", L"a[2]", L"[7]", L"leaf:x", L"c[1]x", L"a::b", L"a:b:c", L"A"}) {
    std::wstring message;
    EXPECT_EQ(7, ErrorCodeOf([&] { xml.FindElement(path); }, &message)) << path;
    // The message is a fixed text followed by the whole path in double quotes, not only the
    // segment that failed.
    EXPECT_EQ(std::wstring(L"\u6307\u5b9a\u3055\u308c\u305fname\u5c5e\u6027\u5024\u3092\u6301\u3064\u8981\u7d20"
                           L"\u304c\u898b\u3064\u304b\u308a\u307e\u305b\u3093\u3002\"") + path + L"\"",
              message);
  }
}

// The search starts at the first Program element in document order. The first child element of the
// match becomes the root for paths, so Identify(L"") names that child.
TEST_F(Lookup, TopProgramIsTheFirstMatchFromTheFirstProgramOn) {
  struct Case {
    const wchar_t* top;
    const wchar_t* firstChild;  // empty: code 6
  } cases[] = {
      {L"Assay", L"Group"},
      {L"Fettle", L"fettle"},
      {L"Gauger", L"other element"},  // any element name counts after the first Program
      {L"Early", L""},                // before the first Program: not searched
      {L"Empty", L""},                // matches but has no child element
      {L"Nobody", L""},
      {L"", L""},
  };
  for (const Case& c : cases) {
    xml.topProgramName = c.top;
    std::wstring message;
    // An empty firstChild marks the failing cases. GetTopProgram must then throw code 6 with the
    // name in double quotes, and for the empty name that is an empty pair of quotes.
    if (*c.firstChild) {
      EXPECT_EQ(c.firstChild, Identify(L"")) << c.top;
    } else {
      EXPECT_EQ(6, ErrorCodeOf([&] { xml.GetTopProgram(); }, &message)) << c.top;
      EXPECT_NE(std::wstring::npos, message.find(L"\"" + std::wstring(c.top) + L"\"")) << message;
    }
  }
}

TEST_F(Lookup, SetValues) {
  // GetValue reads the value attribute of a Set element and gives an empty string when the
  // attribute is missing. GetValueOrEmpty gives an empty string for both a missing path and leaf
  // instead of throwing.
  EXPECT_EQ(L"a:b", xml.GetValue(L"a:b"));
  EXPECT_EQ(L"", xml.GetValue(L"novalue"));
  EXPECT_EQ(L"c", xml.GetSetAttribute(L"c", L"name"));
  EXPECT_EQ(L"", xml.GetValueOrEmpty(L"missing"));
  EXPECT_EQ(L"", xml.GetValueOrEmpty(L"leaf"));

  std::wstring message;
  // Code 8 means the element was found but is not a Set; the message ends with the attribute name
  // value in quotes, not the path.
  EXPECT_EQ(8, ErrorCodeOf([&] { xml.GetValue(L"downloadSkiff"); }, &message));
  EXPECT_EQ(L"\u6307\u5b9a\u3055\u308c\u305fname\u5c5e\u6027\u5024\u3092\u6301\u3064\u8981\u7d20\u306f\u898b"
            L"\u3064\u304b\u308a\u307e\u3057\u305f\u304c\u3001Set\u8981\u7d20\u3067\u306f\u3042\u308a\u307e"
            L"\u305b\u3093\u3002\"value\"",
            message);
  EXPECT_EQ(7, ErrorCodeOf([&] { xml.GetValue(L"missing"); }));

  // HasSetElement answers false instead of throwing, for a non-Set element, for a missing path,
  // and when the top program cannot be found.
  EXPECT_TRUE(xml.HasSetElement(L"a:b"));
  EXPECT_FALSE(xml.HasSetElement(L"a"));
  EXPECT_FALSE(xml.HasSetElement(L"missing"));
  xml.topProgramName = L"Nobody";
  EXPECT_FALSE(xml.HasSetElement(L"a:b"));
}

// A default object has setClock and IPv6 on and NTP off, and the Get accessors render these
// booleans as the texts true and false.
TEST(SettingXmlObject, DefaultsAndSimpleAccessors) {
  SettingXml xml;
  EXPECT_TRUE(xml.setClock);
  EXPECT_EQ(L"true", xml.GetIsSetIpv6());
  EXPECT_EQ(L"false", xml.GetIsSetNtp());
  xml.isSetIpv6 = false;
  xml.isSetNtp = true;
  EXPECT_EQ(L"false", xml.GetIsSetIpv6());
  EXPECT_EQ(L"true", xml.GetIsSetNtp());

  // With no callback set, CallPreRunCallback returns true. Once a callback is set, it passes
  // preRunCallbackUserData through and returns the callback's answer.
  EXPECT_TRUE(xml.CallPreRunCallback());
  // Static, so the captureless lambda can convert to a plain function pointer and still record its
  // argument.
  static void* seen = nullptr;
  int token = 0;
  xml.preRunCallbackUserData = &token;
  xml.preRunCallback = [](void* data) {
    seen = data;
    return false;
  };
  EXPECT_FALSE(xml.CallPreRunCallback());
  EXPECT_EQ(&token, seen);

  EXPECT_EQ(L"", xml.GetDownloadedFile());
  xml.result.SetSavedFile(L"C:\\saved.exe");
  EXPECT_EQ(L"C:\\saved.exe", xml.GetDownloadedFile());
}

// ResetForRun clears the exit code, saved file, source URI, NTP flags, difference and server time,
// but keeps returnParameters; an unknown parameter reads as an empty string.
TEST(ProgramResult, ResetKeepsOnlyTheReturnParameters) {
  ProgramResult result;
  result.returnParameters[L"answer"] = L"6";
  result.exitCode = 3;
  result.SetSavedFile(L"f");
  result.SetSourceUri(L"u");
  result.ntpEnabled = result.ntpFetched = true;
  result.ntpDiff = 5;
  result.serverTime.wYear = 2026;
  result.ResetForRun();
  EXPECT_EQ(L"6", result.GetReturnParameter(L"answer"));
  EXPECT_EQ(L"", result.GetReturnParameter(L"other"));
  EXPECT_FALSE(result.exitCode);
  EXPECT_FALSE(result.GetSavedFile());
  EXPECT_FALSE(result.sourceUri);
  EXPECT_FALSE(result.ntpEnabled || result.ntpFetched);
  EXPECT_EQ(0, result.ntpDiff);
  EXPECT_EQ(0, result.serverTime.wYear);
}
