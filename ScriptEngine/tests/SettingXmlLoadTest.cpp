/*
 * Loading of the settings script: how a relative name is resolved, the size limit, failures to
 * open or parse, the byte order mark and zero bytes, the error message table, and the bound on
 * element depth, which is checked before parsing. Each failure is thrown as a SettingXmlError with
 * a numeric code and a formatted message. LoadError turns that into a value, so each case compares
 * codes, with 0 meaning the file loaded.
 */
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "NetworkClient/Handles.h"
#include "NetworkClient/PathUtility.h"
#include "DeepDocuments.h"
#include "ScriptEngine/DocumentBounds.h"
#include "ScriptEngine/SettingXml.h"
#include "tests/support/TempFolder.h"

using namespace Kestrel::Harbor;
using namespace Kestrel::Harbor::LibSettingXml;
using Kestrel::Testing::NestedTo;
using Kestrel::Testing::Repeated;
using Kestrel::Testing::TempFolder;

namespace {

const std::string kMinimal = "<Settings><Program name=\"Assay\"><Set name=\"x\" value=\"1\"/></Program></Settings>";

// Quoted(L"T", L"a.xml") gives T"a.xml", the form the expected messages take.
std::wstring Quoted(const std::wstring& format, const std::wstring& argument) {
  return format + L"\"" + argument + L"\"";
}

// The error a load raises, or code 0.
SettingXmlError LoadError(SettingXml& xml) {
  try {
    xml.Load();
  } catch (const SettingXmlError& error) {
    return error;
  }
  return SettingXmlError(0);
}

// size must be at least kMinimal.size(), because the difference is unsigned.
std::string PaddedTo(size_t size) { return kMinimal + std::string(size - kMinimal.size(), ' '); }

const std::wstring kMissingText = L"XML\u30d5\u30a1\u30a4\u30eb\u304c\u5b58\u5728\u3057\u307e\u305b\u3093\u3002";

}  // namespace

// A relative name is joined to baseFolder, while drive, UNC and root paths stay as written. None
// of the files exists, so each load fails with code 1 and quotes the resolved path.
TEST(SettingXmlLoad, NamesAreResolvedAgainstTheBaseFolderUnlessAbsolute) {
  TempFolder folder;
  struct Case {
    std::wstring fileName;
    std::wstring expectedPath;
  } cases[] = {
      {L"missing.xml", folder / L"missing.xml"},
      {L"sub\\missing.xml", folder / L"sub\\missing.xml"},
      {L"Z:\\no\\such\\file.xml", L"Z:\\no\\such\\file.xml"},
      {L"\\\\nosuchhost\\share\\file.xml", L"\\\\nosuchhost\\share\\file.xml"},
      {L"\\no\\such\\file.xml", L"\\no\\such\\file.xml"},
  };
  for (const Case& c : cases) {
    SettingXml xml;
    xml.baseFolder = folder.Text();
    xml.xmlFileName = c.fileName;
    const SettingXmlError error = LoadError(xml);
    EXPECT_EQ(1, error.code) << c.fileName;
    EXPECT_EQ(Quoted(kMissingText, c.expectedPath), error.message);
  }
}

// With no baseFolder, the name is taken from the running module's folder, where
// fixtures\engine\lookup.xml must lie.
TEST(SettingXmlLoad, RelativeNameWithoutBaseFolderIsTakenFromTheProgramFolder) {
  SettingXml xml;
  xml.xmlFileName = L"fixtures\\engine\\lookup.xml";
  EXPECT_EQ(LibHarbor::PathUtility::GetModuleFolder(), xml.GetProgramFolder());
  xml.Load();
  xml.topProgramName = L"Fettle";
  EXPECT_EQ(L"fettle", xml.GetValue(L"v"));
}

// Exactly kMaxFileSize bytes still loads; one byte more fails with code 2, and the message quotes
// the name.
TEST(SettingXmlLoad, SizeLimitIsExactlyOneMebibyte) {
  TempFolder folder;
  SettingXml atLimit;
  atLimit.xmlFileName = folder.Write(L"limit.xml", PaddedTo(SettingXml::kMaxFileSize));
  atLimit.Load();
  atLimit.topProgramName = L"Assay";
  EXPECT_EQ(L"1", atLimit.GetValue(L"x"));

  SettingXml over;
  over.xmlFileName = folder.Write(L"over.xml", PaddedTo(SettingXml::kMaxFileSize + 1));
  const SettingXmlError error = LoadError(over);
  EXPECT_EQ(2, error.code);
  EXPECT_EQ(Quoted(L"XML\u30d5\u30a1\u30a4\u30eb\u306e\u30b5\u30a4\u30ba\u304c\u5927\u304d\u3059\u304e\u307e\u3059"
                   L"\u3002",
                   over.xmlFileName),
            error.message);
}

TEST(SettingXmlLoad, UnparsableFilesFailWithCode5) {
  TempFolder folder;
  const std::wstring parseText =
      L"XML\u30d5\u30a1\u30a4\u30eb\u306e\u30d1\u30fc\u30b9\u306b\u5931\u6557\u3057\u307e\u3057\u305f\u3002";
  for (const std::string& bytes : {std::string(""), std::string("<Settings><Program>"), std::string("   \r\n"),
                                   std::string("<a></b>")}) {
    SettingXml xml;
    xml.xmlFileName = folder.Write(L"bad.xml", bytes);
    const SettingXmlError error = LoadError(xml);
    EXPECT_EQ(5, error.code) << bytes;
    EXPECT_EQ(Quoted(parseText, xml.xmlFileName), error.message);
  }
}

// The length 8 keeps the zero byte, which a plain char pointer would end at. Since the text after
// the zero is ignored, the broken tag does not fail the load.
TEST(SettingXmlLoad, AZeroByteEndsTheDocument) {
  TempFolder folder;
  SettingXml xml;
  xml.xmlFileName = folder.Write(L"zero.xml", kMinimal + std::string("\0<broken", 8));
  xml.Load();
  xml.topProgramName = L"Assay";
  EXPECT_EQ(L"1", xml.GetValue(L"x"));
}

// Share mode 0 holds the file exclusively, so the engine's own open fails with code 3 while the
// handle lives.
TEST(SettingXmlLoad, FileHeldExclusivelyFailsWithCode3) {
  TempFolder folder;
  SettingXml xml;
  xml.xmlFileName = folder.Write(L"locked.xml", kMinimal);
  FileHandle exclusive(
      CreateFileW(xml.xmlFileName.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  ASSERT_TRUE(exclusive);
  EXPECT_EQ(3, LoadError(xml).code);
}

TEST(SettingXmlLoad, DocumentEncodingComesFromTheByteOrderMark) {
  TempFolder folder;
  SettingXml xml;
  xml.xmlFileName = folder.Write(
      L"bom.xml", "\xEF\xBB\xBF<S><Program name=\"Assay\"><Set name=\"t\" value=\"\xE5\x80\xA4\"/></Program></S>");
  xml.Load();
  xml.topProgramName = L"Assay";
  EXPECT_EQ(L"\u5024", xml.GetValue(L"t"));
}

// An argument replaces its directive and is not formatted again, so %s and %u stay literal. Code
// 22 gives empty text, while codes 1 to 21 each have a format.
TEST(SettingXmlErrorMessages, ArgumentsReplaceTheirDirectives) {
  struct Case {
    SettingXmlError error;
    std::wstring message;
  } cases[] = {
      {SettingXmlError(13, 5ul), L"MessageBox API\u3067\u30a8\u30e9\u30fc\u304c\u767a\u751f\u3057\u307e\u3057\u305f"
                                 L"\u3002GetLastError=5ld"},
      {SettingXmlError(14, 2ul), L"ShellExecute API\u3067\u30a8\u30e9\u30fc\u304c\u767a\u751f\u3057\u307e\u3057\u305f"
                                 L"\u3002ErrorCode=2ld"},
      {SettingXmlError(11), L"Download\u8981\u7d20\u306e\u5b9f\u884c\u4e2d\u306b\u30a8\u30e9\u30fc\u304c\u767a\u751f"
                            L"\u3057\u307e\u3057\u305f\u3002"},
      {SettingXmlError(1, std::wstring(L"100%s%u")), kMissingText + L"\"100%s%u\""},
      {SettingXmlError(22), L""},
  };
  for (const Case& c : cases) EXPECT_EQ(c.message, c.error.message) << c.error.code;
  for (int code = 1; code <= 21; ++code) EXPECT_FALSE(GetMessageFormat(code).empty()) << code;
}

// A document nested past kMaxElementDepth fails with code 5, like a parse failure. Tags inside
// comments, CDATA, attributes or declarations do not count, while tags after a closed comment or
// CDATA do.
TEST(SettingXmlLoad, ElementsNestedBeyondTheBoundAreRefusedBeforeParsing) {
  const size_t bound = SettingXml::kMaxElementDepth;
  const std::string body = "<S><Program name=\"Assay\"><Set name=\"x\" value=\"1\"/>";
  std::vector<Kestrel::Testing::DepthCase> cases = {
      {"at the bound", NestedTo(bound), true},
      {"at the bound, with attributes and text", NestedTo(bound, "<g a=\"1\" b='>'>t", "</g >"), true},
      {"empty element at the bound", NestedTo(bound, "<g>", "</g>", "<e/>"), true},
      {"one level more", NestedTo(bound + 1), false},
      {"empty element one level more", NestedTo(bound + 1, "<g>", "</g>", "<e/>"), false},
      {"ten thousand levels", NestedTo(10000), false},
      {"ten thousand open tags", body + Repeated("<g>", 10000), false},
      {"ten thousand levels after a closed comment", "<!-- <g> -->" + body + Repeated("<g>", 10000), false},
      {"ten thousand levels after a CDATA section", body + "<![CDATA[ ]]>" + Repeated("<g>", 10000), false},
      // Markup that holds no elements does not count.
      {"tags inside a comment", body + "<!--" + Repeated("<g>", 10000) + "--></Program></S>", true},
      {"tags inside CDATA", body + "<g><![CDATA[" + Repeated("<g>", 10000) + "]]></g></Program></S>", true},
      {"tags inside an attribute", body + "<g a=\"" + Repeated("<g>", 10000) + "\"/></Program></S>", true},
      {"tags inside a declaration", "<?xml version=\"1.0\"?><?xml version=\"" + Repeated("<g>", 10000) + "\"?>" +
                                        body + "</Program></S>", true},
  };
  // Character references, which the parser reads across markup.
  const std::vector<Kestrel::Testing::DepthCase> references = Kestrel::Testing::ReferenceDepthCases(bound);
  cases.insert(cases.end(), references.begin(), references.end());
  // NestsWithin refuses kReferenceAcrossMarkup at a bound of 3 and admits it at 4.
  EXPECT_FALSE(NestsWithin(Kestrel::Testing::kReferenceAcrossMarkup, 3));
  EXPECT_TRUE(NestsWithin(Kestrel::Testing::kReferenceAcrossMarkup, 4));
  TempFolder folder;
  for (const Kestrel::Testing::DepthCase& c : cases) {
    SettingXml xml;
    xml.xmlFileName = folder.Write(L"deep.xml", c.bytes);
    const SettingXmlError error = LoadError(xml);
    EXPECT_EQ(c.loads ? 0 : 5, error.code) << c.what;
    if (!c.loads) continue;
    xml.topProgramName = L"Assay";
    EXPECT_EQ(L"1", xml.GetValue(L"x")) << c.what;
  }
}

// Blanks depend on the active code page, so the western locale must be taken before the cases run.
TEST(SettingXmlLoad, BlanksAreThoseOfTheCodePage) {
  const Kestrel::Testing::LocaleScope locale(Kestrel::Testing::kWesternLocale);
  ASSERT_TRUE(locale.Taken());
  TempFolder folder;
  for (const Kestrel::Testing::DepthCase& c : Kestrel::Testing::CodePageBlankCases(SettingXml::kMaxElementDepth)) {
    SettingXml xml;
    xml.xmlFileName = folder.Write(L"blank.xml", c.bytes);
    EXPECT_EQ(c.loads ? 0 : 5, LoadError(xml).code) << c.what;
  }
}

// Text that ends inside a multi-byte sequence fails with code 5, with or without a byte order mark
// or declaration, and also when a zero byte or markup cuts the sequence. The complete four-byte
// sequence loads.
TEST(SettingXmlLoad, TextEndingInsideAMultiByteSequenceFailsWithCode5) {
  const std::string bom = "\xEF\xBB\xBF";
  const std::string declaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
  const std::string rest = "<S><Program name=\"Assay\"><Set name=\"x\" value=\"1\"/></Program></S>";
  const std::string cases[] = {
      "<R a=\"\xF0",
      bom + "<R a=\"\xF0",
      declaration + "<R a=\"\xE3\x81",
      bom + "<R>\xC3",
      // The bytes after a zero byte are not the file's text, however the
      // sequence before it reads.
      bom + "<R a=\"\xF0" + std::string(1, '\0') + "xx\"/>",
      declaration + "<R a=\"\xF0" + std::string(1, '\0') + "xx\"/>",
      bom + "<R>\xE3" + std::string(1, '\0') + "x</R>",
      // A lead byte whose sequence is cut by markup.
      bom + "<S a=\"\xF0\"/>\"/>",
  };
  TempFolder folder;
  for (const std::string& bytes : cases) {
    SettingXml xml;
    xml.xmlFileName = folder.Write(L"cut.xml", bytes);
    EXPECT_EQ(5, LoadError(xml).code) << bytes;
  }
  SettingXml whole;
  whole.xmlFileName = folder.Write(L"whole.xml", bom + "<S><Program name=\"Assay\"><Set name=\"x\" value=\"\xF0\x9F\x98\x80"
                                                       "\"/></Program></S>");
  whole.Load();
  whole.topProgramName = L"Assay";
  EXPECT_EQ(L"\U0001F600", whole.GetValue(L"x"));
}
