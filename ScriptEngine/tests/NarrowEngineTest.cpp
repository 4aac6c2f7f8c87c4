// The narrow build of the engine: texts taken byte for byte, no
// placeholders, no transfers, and its own ShowBrowser reachability test.
#include <gtest/gtest.h>

#include <winsock2.h>

#include <string>
#include <vector>

#include "DeepDocuments.h"
#include "ScriptEngine/DocumentBounds.h"
#include "ScriptEngine/SettingXml.h"
#include "ScriptEngine/SettingXmlProgram.h"
#include "ScriptEngine/TextConversion.h"
#include "LoopbackListener.h"
#include "tests/support/TempFolder.h"

using namespace Kestrel::Harbor;
using namespace Kestrel::Harbor::LibSettingXml;

namespace {

// Records each call in place of a real dialog or launch; for the two execute calls the text holds
// the file and the type stays 0.
class RecordingShell : public ScriptShell {
 public:
  struct Call {
    std::string kind;
    HWND owner;
    std::string text;
    UINT type;
  };
  int ShowMessageBox(HWND owner, const std::string& text, const std::string&, UINT type) override {
    calls.push_back({"MessageBox", owner, text, type});
    return IDOK;
  }
  HINSTANCE Execute(HWND owner, const char*, const char* file, const char*, const char*, int) override {
    calls.push_back({"ShellExecute", owner, file, 0});
    return reinterpret_cast<HINSTANCE>(executeResult);
  }
  BOOL ExecuteEx(SHELLEXECUTEINFOA& info) override {
    calls.push_back({"ShellExecuteEx", info.hwnd, info.lpFile, 0});
    return FALSE;
  }
  std::vector<Call> calls;
  // 42 is above 32, which ShellExecute reports as success.
  INT_PTR executeResult = 42;
};

class Narrow : public ::testing::Test {
 protected:
  void SetUp() override {
    xml.shell = &shell;
    xml.baseFolder = folder.Path().string();
  }
  // Returns the flags of RunTopProgram; the file carries a Shift_JIS declaration, so the body's
  // bytes are read one by one.
  unsigned RunTop(const std::string& body) {
    xml.xmlFileName = folder.Path().string() + "\\Gauge.xml";
    folder.Write(L"Gauge.xml", "<?xml version=\"1.0\" encoding=\"Shift_JIS\"?>\n<Settings><Program name=\"Gauger\">" +
                                   body + "</Program></Settings>");
    xml.Load();
    xml.topProgramName = "Gauger";
    return xml.RunTopProgram();
  }
  // Loads the bytes as the settings file; the code of the error, or 0.
  int LoadCode(const std::string& bytes) {
    xml.xmlFileName = folder.Path().string() + "\\load.xml";
    folder.Write(L"load.xml", bytes);
    try {
      xml.Load();
    } catch (const SettingXmlError& error) {
      return error.code;
    }
    return 0;
  }
  Kestrel::Testing::TempFolder folder;
  RecordingShell shell;
  SettingXml xml;
};

// Shift-JIS: half-width katakana (single bytes that UTF-8 takes for lead
// and continuation bytes), kanji whose second byte is a backslash, and a
// kanji with the lead byte 0xE0.
const std::string kKatakana = "\xB6\xC3\xBA\xDE\xD8";
const std::string kHyou = "\x95\x5C";
const std::string kYou = "\xE0\x40";

const std::string kByteOrderMark = "\xEF\xBB\xBF";
// The parser reads a document as UTF-8 after a declaration without an
// encoding, and byte by byte after one that names another encoding.
const std::string kDeclaredUtf8 = "<?xml version=\"1.0\"?>";
const std::string kDeclaredShiftJis = "<?xml version=\"1.0\" encoding=\"Shift_JIS\"?>";

}  // namespace

TEST_F(Narrow, ShiftJisTextsArriveByteForByte) {
  const std::string value = kKatakana + kHyou + kYou;
  RunTop("<Set name=\"k\" value=\"" + value + "\"/><MessageBox title=\"" + kHyou + kKatakana + "\">" + kHyou + "n" +
         kHyou + "\\n" + kYou + "\\\\n" + kKatakana + "</MessageBox>");
  EXPECT_EQ(value, xml.GetValue("k"));
  // For example, kHyou then "n" stays as it is because its 0x5C is a second byte, while after kYou
  // the first of two backslashes stays and the second, with "n", becomes a line break.
  ASSERT_EQ(1u, shell.calls.size());
  // Only a backslash that stands as a character of its own starts a line break.
  EXPECT_EQ(kHyou + "n" + kHyou + "\n" + kYou + "\\\n" + kKatakana, shell.calls[0].text);

  // Without a declaration the texts are taken byte for byte as well.
  ASSERT_EQ(0, LoadCode("<S><Program name=\"Gauger\"><Set name=\"k\" value=\"" + value + "\"/></Program></S>"));
  EXPECT_EQ(value, xml.GetValue("k"));
}

TEST_F(Narrow, TextEndsAtTheFirstZeroByteWhereverTheParserSteps) {
  const std::string zero(1, '\0');
  const std::string cases[] = {
      // A lead byte read as UTF-8 takes the zero after it and what follows.
      kDeclaredUtf8 + "<S><Program name=\"Gauger\"><Set name=\"k\" value=\"\xC3" + zero + "\"/></Program></S>",
      kByteOrderMark + "<S>" + kHyou + "\xE0" + zero + "x</S>",
      kDeclaredUtf8 + "<S a=\"" + kKatakana + "\xF0" + zero + "xx\"/>",
      // The file ends on a lead byte: only zeros follow.
      kDeclaredUtf8 + "<S a=\"" + kYou + "\xF0",
      kByteOrderMark + "<S>\xE0",
  };
  // Each case is refused with code 5, whether the zero byte lies inside a multi-byte sequence or
  // after the last byte of the file.
  for (const std::string& bytes : cases) EXPECT_EQ(5, LoadCode(bytes)) << bytes;
  // Under the Shift_JIS declaration the same lone 0xC3 before the quote is one byte, so the file
  // loads and the value keeps it.
  ASSERT_EQ(0, LoadCode(kDeclaredShiftJis + "<S><Program name=\"Gauger\"><Set name=\"k\" value=\"\xC3\"/></Program></S>"));
  xml.topProgramName = "Gauger";
  EXPECT_EQ("\xC3", xml.GetValue("k"));
}

TEST_F(Narrow, DepthBoundCountsWhatTheParserBuilds) {
  EXPECT_FALSE(NestsWithin(Kestrel::Testing::kReferenceAcrossMarkup, 3));
  EXPECT_TRUE(NestsWithin(Kestrel::Testing::kReferenceAcrossMarkup, 4));
  using Kestrel::Testing::Repeated;
  std::vector<Kestrel::Testing::DepthCase> cases = Kestrel::Testing::ReferenceDepthCases(SettingXml::kMaxElementDepth);
  // A lead byte read as UTF-8 takes the quote or the '<' after it.
  const std::string acrossQuote = Kestrel::Testing::LeadByteAcrossQuote();
  cases.push_back({"lead byte across a quote, read as UTF-8", kDeclaredUtf8 + acrossQuote, false});
  // Read byte by byte, 0xE0 is a single byte, the double quote closes the first value, and the ten
  // thousand "<b>" stay inside the single-quoted value, so only one level is built.
  cases.push_back({"lead byte before a quote, read byte by byte", kDeclaredShiftJis + acrossQuote, true});
  cases.push_back({"lead byte before a quote, no declaration", acrossQuote, true});
  cases.push_back({"lead byte before a quote, encoding named through a reference",
                   "<?xml version=\"1.0\" encoding=\"&#83;hift_JIS\"?>" + acrossQuote, true});
  // The encoding is kept only up to the zero character, so it reads as UTF-8 and the lead byte
  // takes the quote.
  cases.push_back({"lead byte across a quote, UTF-8 up to a zero character",
                   "<?xml version=\"1.0\" encoding=\"UTF-8&#0;x\"?>" + acrossQuote, false});
  // The byte-order mark makes the text UTF-8, so 0xE0 takes the "<!" after it, no comment opens,
  // and the "<b>" elements are built.
  cases.push_back({"lead byte across a comment's start, after a byte-order mark",
                   kByteOrderMark + "<S>\xE0<!--" + Repeated("<b>", 10000) + "--></S>", false});
  for (const Kestrel::Testing::DepthCase& c : cases) EXPECT_EQ(c.loads ? 0 : 5, LoadCode(c.bytes)) << c.what;
}

// ASSERT stops the test where the system lacks this code-page locale; LocaleScope puts back "C" at
// the end either way.
TEST_F(Narrow, BlanksAreThoseOfTheCodePage) {
  const Kestrel::Testing::LocaleScope locale(Kestrel::Testing::kWesternLocale);
  ASSERT_TRUE(locale.Taken());
  for (const Kestrel::Testing::DepthCase& c : Kestrel::Testing::CodePageBlankCases(SettingXml::kMaxElementDepth))
    EXPECT_EQ(c.loads ? 0 : 5, LoadCode(c.bytes)) << c.what;
}

TEST_F(Narrow, LongTextIsCutToItsFirst1024Bytes) {
  // 1,023 single bytes, then a double-byte character across byte 1,024.
  std::string text(1023, 'a');
  text += "\x95\x5c";
  text += std::string(5, 'b');
  ASSERT_EQ(1030u, text.size());
  RunTop("<MessageBox>" + text + "</MessageBox>");
  ASSERT_EQ(1u, shell.calls.size());
  // The cut is by bytes, not characters: byte 1,024 is the lead 0x95, which the message keeps
  // without its second byte.
  EXPECT_EQ(text.substr(0, 1024), shell.calls[0].text);
  EXPECT_EQ('\x95', shell.calls[0].text.back());
}

TEST_F(Narrow, PlaceholdersStayAsTheyAre) {
  RunTop("<MessageBox>%TEMP% %CSIDL_APPDATA% %%Major%% %PATH%</MessageBox>");
  ASSERT_EQ(1u, shell.calls.size());
  EXPECT_EQ("%TEMP% %CSIDL_APPDATA% %%Major%% %PATH%", shell.calls[0].text);
}

// The Download and Ntp elements set no flag and call nothing; both message boxes around them still
// run.
TEST_F(Narrow, TransferElementsAreSkippedAndTheRestRuns) {
  const unsigned flags = RunTop(
      "<MessageBox>one</MessageBox><Download><Uri>http://127.0.0.1/</Uri></Download>"
      "<Ntp><Server>127.0.0.1</Server></Ntp><MessageBox>two</MessageBox>");
  EXPECT_EQ(0u, flags);
  ASSERT_EQ(2u, shell.calls.size());
  EXPECT_EQ("one", shell.calls[0].text);
  EXPECT_EQ("two", shell.calls[1].text);
}

// An unknown name compares equal to the empty value, so the Then branch runs.
TEST_F(Narrow, SetValuesOfTheFullEngineAreUnknownNames) {
  RunTop("<If><Condition><Equal name=\"isSetIpv6\" value=\"\"/></Condition>"
         "<Then><MessageBox>unknown</MessageBox></Then><Else><MessageBox>known</MessageBox></Else></If>");
  ASSERT_EQ(1u, shell.calls.size());
  EXPECT_EQ("unknown", shell.calls[0].text);
}

TEST_F(Narrow, RegistryFoldersGiveTheNameAsItStands) {
  char current[MAX_PATH] = {};
  GetCurrentDirectoryA(MAX_PATH, current);
  // The name is looked up as given, relative to the current folder, so the temporary folder is
  // made current for the run and restored after it.
  SetCurrentDirectoryA(folder.Path().string().c_str());
  folder.Write(L"present.exe", "MZ");
  RunTop("<Execute searchPathType=\"registry\" registryKey=\"k\">present.exe</Execute>"
         "<Execute searchPathType=\"registryFullKey\" registryKey=\"HKLM\\x\\y\">absent.exe</Execute>");
  SetCurrentDirectoryA(current);
  ASSERT_EQ(1u, shell.calls.size());
  // Only present.exe, which exists, reaches the shell; absent.exe makes no call.
  EXPECT_EQ("present.exe", shell.calls[0].text);
}

TEST_F(Narrow, MessageBoxOwnerAndTypeParts) {
  RunTop("<MessageBox type=\" MB_YESNO|MB_ICONQUESTION | MB_BOGUS \">a</MessageBox>");
  ASSERT_EQ(1u, shell.calls.size());
  EXPECT_EQ(GetDesktopWindow(), shell.calls[0].owner);
  // Parts are trimmed of blanks and joined; MB_BOGUS is dropped, and with no owner set the desktop
  // window is used.
  EXPECT_EQ(static_cast<UINT>(MB_YESNO | MB_ICONQUESTION), shell.calls[0].type);

  const HWND owner = CreateWindowA("STATIC", "owner", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  xml.SetMessageBoxOwner(owner);
  shell.calls.clear();
  // The loaded program runs again without a reload, now with the owner set.
  xml.RunTopProgram();
  ASSERT_EQ(1u, shell.calls.size());
  EXPECT_EQ(owner, shell.calls[0].owner);
  DestroyWindow(owner);
}

TEST(NarrowText, LastBackslashSkipsSecondBytes) {
  // 0x95 0x5C is one Shift-JIS character whose second byte is a backslash.
  EXPECT_EQ(2u, FindLastBackslash("C:\\\x95\x5c.exe"));
  EXPECT_EQ(5u, FindLastBackslash("C:\\\x95\x5c\\a.exe"));
  EXPECT_EQ(std::string::npos, FindLastBackslash("plain"));
}

TEST(NarrowShowBrowser, AuthorityIsTheWholeTextAfterTheSlashes) {
  struct Case {
    const char* url;
    const char* authority;
  } cases[] = {
      {"http://example.test/path?q#f", "example.test"},
      {"http://example.test:8080/", "example.test:8080"},
      {"https://user@host", "user@host"},
      {"//host?x", "host"},
      {"mailto:someone", ""},
      {"", ""},
  };
  // The authority runs from "//" to the first '/' or '?', keeping any user or port; without "//"
  // it is empty.
  for (const Case& c : cases) EXPECT_EQ(c.authority, SettingXmlProgram::AuthorityOf(c.url)) << c.url;
}

TEST_F(Narrow, ConnectionTestGoesToPort80) {
  const Kestrel::Testing::Listener listener("127.0.0.77", 80);
  ASSERT_TRUE(listener.Listening());
  RunTop("<ShowBrowser connection=\"true\" setReturnParam=\"open\">http://127.0.0.77/x</ShowBrowser>"
         "<ShowBrowser connection=\"true\" setReturnParam=\"closed\">https://127.0.0.78/x</ShowBrowser>"
         "<ShowBrowser connection=\"false\" getaddrinfo=\"true\" setReturnParam=\"plain\">http://a.test/</ShowBrowser>");
  EXPECT_EQ("0", xml.result.GetReturnParameter("open"));
  // A failed connection test gives 20 and does not open the browser, so only two shell calls are
  // made.
  EXPECT_EQ("20", xml.result.GetReturnParameter("closed"));
  EXPECT_EQ("0", xml.result.GetReturnParameter("plain"));  // no name test in this build
  ASSERT_EQ(2u, shell.calls.size());
  EXPECT_EQ("http://127.0.0.77/x", shell.calls[0].text);
  EXPECT_EQ(GetDesktopWindow(), shell.calls[0].owner);
  EXPECT_EQ("http://a.test/", shell.calls[1].text);
}
