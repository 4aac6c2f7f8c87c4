// The element dispatcher, Execute, MessageBox, Sleep and ApplicationExit,
// with message boxes and program starts going to a recording shell.
#include <gtest/gtest.h>

#include <shlobj.h>

#include <functional>

#include "NetworkClient/Handles.h"
#include "ScriptEngine/SettingXmlProgram.h"
#include "ScriptTestSupport.h"

using namespace Kestrel::Harbor;
using namespace Kestrel::Harbor::LibSettingXml;
using namespace Kestrel::Testing;

namespace {

class Run : public ::testing::Test {
 protected:
  // Message boxes and program starts are sent to the recording shell. The temporary folder becomes
  // the base against which relative Execute file names resolve.
  void SetUp() override {
    xml.shell = &shell;
    xml.baseFolder = folder.Text();
  }
  // The empty path selects the top program itself.
  unsigned RunTop(const std::string& body) {
    LoadScript(xml, folder, body);
    return xml.RunProgram(L"");
  }
  // Flattens the recorded calls for comparison: a message box adds its text, and any other call
  // adds its kind, such as ShellExecute.
  std::vector<std::wstring> Kinds() const {
    std::vector<std::wstring> kinds;
    for (const auto& call : shell.calls) kinds.push_back(call.kind == L"MessageBox" ? call.text : call.kind);
    return kinds;
  }
  TempFolder folder;
  RecordingShell shell;
  SettingXml xml;
};

const char kBox[] = "<MessageBox>";

std::string Box(const std::string& text) { return kBox + text + "</MessageBox>"; }

}  // namespace

// The script has top-level boxes, a Set and nested Programs. A colon path reaches a nested
// program, and an empty Program returns 0 with no calls. A non-Program target throws 9, a missing
// one throws 7, and an unknown top program throws 6.
TEST_F(Run, PathsSelectTheProgramToRun) {
  LoadScript(xml, folder,
             Box("top") + "<Set name=\"s\" value=\"x\"/>"
             "<Program name=\"p\">" + Box("p") + "<Program name=\"inner\">" + Box("inner") + "</Program></Program>"
             "<Program name=\"empty\"/>");
  EXPECT_EQ(0u, xml.RunProgram(L""));
  EXPECT_EQ(std::vector<std::wstring>{L"top"}, Kinds());  // nested programs run only by path
  shell.calls.clear();
  xml.RunProgram(L"p");
  EXPECT_EQ(std::vector<std::wstring>{L"p"}, Kinds());
  shell.calls.clear();
  xml.RunProgram(L"p:inner");
  EXPECT_EQ(std::vector<std::wstring>{L"inner"}, Kinds());
  EXPECT_EQ(0u, xml.RunProgram(L"empty"));

  std::wstring message;
  // Only the end of the code 9 message is checked: a fixed text followed by the path in quotes.
  EXPECT_EQ(9, ErrorCodeOf([&] { xml.RunProgram(L"s"); }, &message));
  EXPECT_NE(std::wstring::npos, message.find(L"Program\u8981\u7d20\u3067\u306f\u3042\u308a\u307e\u305b\u3093\u3002\"s\""));
  EXPECT_EQ(7, ErrorCodeOf([&] { xml.RunProgram(L"missing"); }));
  xml.topProgramName = L"Nobody";
  EXPECT_EQ(6, ErrorCodeOf([&] { xml.RunProgram(L"p"); }));
}

// Set, BootCheck, Mutex, Unknown, Download and ShowBrowser neither stop the run nor reach the
// shell, so only the two boxes appear.
TEST_F(Run, DataAndUnknownElementsAreSkipped) {
  // A Download without saveFileName saves nothing and sets no flag; an Ntp
  // without enabled does nothing but still counts as run.
  EXPECT_EQ(static_cast<unsigned>(kNtpRan),
            RunTop("<Set name=\"s\" value=\"1\"/><BootCheck><Mutex name=\"m\"/></BootCheck><Mutex name=\"x\"/>"
                   "<Unknown/>" + Box("runs") + "<Download/><Ntp/><ShowBrowser/>" + Box("after")));
  EXPECT_EQ((std::vector<std::wstring>{L"runs", L"after"}), Kinds());
}

// ApplicationExit returns flag 2 and skips the rest of the script. returnValue is stored only when
// it is a decimal that fits in 32 signed bits, with an optional sign and no blanks. A missing
// attribute counts as 0, while an empty, too large or invalid one leaves exitCode unset.
TEST_F(Run, ApplicationExitEndsTheScriptAndRecordsItsValue) {
  struct Case {
    const char* element;
    bool hasCode;
    int32_t code;
  } cases[] = {
      {"<ApplicationExit/>", true, 0},
      {"<ApplicationExit returnValue=\"-3\"/>", true, -3},
      {"<ApplicationExit returnValue=\"+7\"/>", true, 7},
      {"<ApplicationExit returnValue=\"2147483647\"/>", true, 2147483647},
      {"<ApplicationExit returnValue=\"-2147483648\"/>", true, -2147483647 - 1},
      {"<ApplicationExit returnValue=\"2147483648\"/>", false, 0},
      {"<ApplicationExit returnValue=\"abc\"/>", false, 0},
      {"<ApplicationExit returnValue=\" 1\"/>", false, 0},
      {"<ApplicationExit returnValue=\"\"/>", false, 0},
  };
  for (const Case& c : cases) {
    shell.calls.clear();
    EXPECT_EQ(2u, RunTop(Box("before") + c.element + Box("after"))) << c.element;
    EXPECT_EQ(std::vector<std::wstring>{L"before"}, Kinds()) << c.element;
    ASSERT_EQ(c.hasCode, xml.result.exitCode.has_value()) << c.element;
    if (c.hasCode) {
      EXPECT_EQ(c.code, *xml.result.exitCode) << c.element;
    }
  }
}

// Both conditions hold with the default IPv6 on and NTP off. The exit in the inner Then also ends
// the outer Then, skips the If's second Condition branch and stops the enclosing Program, so only
// the two earlier boxes appear.
TEST_F(Run, ApplicationExitInsideThenStopsTheEnclosingPrograms) {
  const std::string body =
      "<Program name=\"outer\">" + Box("outer-1") +
      "<If><Condition><Equal name=\"isSetIpv6\" value=\"true\"/></Condition>"
      "<Then>" + Box("then") + "<If><Condition><Equal name=\"isSetNtp\" value=\"false\"/></Condition>"
      "<Then><ApplicationExit returnValue=\"5\"/>" + Box("inner-after") + "</Then></If>" + Box("then-after") +
      "</Then><Condition><Equal name=\"isSetIpv6\" value=\"true\"/></Condition><Then>" + Box("second-then") +
      "</Then></If>" + Box("outer-after") + "</Program>";
  LoadScript(xml, folder, body);
  EXPECT_EQ(2u, xml.RunProgram(L"outer"));
  EXPECT_EQ((std::vector<std::wstring>{L"outer-1", L"then"}), Kinds());
  EXPECT_EQ(5, xml.result.exitCode.value_or(-1));
}

namespace {

// Used as the pre-run callback. It counts how often it is asked and returns the configured answer.
struct Gate {
  bool answer = true;
  int asked = 0;
  // Static so it fits the plain function-pointer callback; the Gate arrives through
  // preRunCallbackUserData.
  static bool Ask(void* self) {
    auto* gate = static_cast<Gate*>(self);
    ++gate->asked;
    return gate->answer;
  }
};

}  // namespace

// Sleep and If never ask the gate. When the gate refuses, Execute, MessageBox, ShowBrowser and
// ApplicationExit do nothing, yet the run still returns 2, skips the trailing box and records no
// exit code.
TEST_F(Run, PreRunCallbackGuardsExecuteMessageBoxAndApplicationExit) {
  folder.Write(L"tool.exe", "MZ");
  Gate gate;
  gate.answer = false;
  xml.preRunCallback = &Gate::Ask;
  xml.preRunCallbackUserData = &gate;
  const std::string script = "<Execute>tool.exe</Execute>" + Box("box") + "<Sleep>1</Sleep>"
                             "<If><Condition><Equal name=\"isSetIpv6\" value=\"true\"/></Condition><Then/></If>"
                             "<ShowBrowser/><ApplicationExit returnValue=\"4\"/>" + Box("after");
  EXPECT_EQ(2u, RunTop(script));
  EXPECT_TRUE(shell.calls.empty());
  EXPECT_EQ(4, gate.asked);  // Execute, MessageBox, ShowBrowser, ApplicationExit
  EXPECT_FALSE(xml.result.exitCode.has_value());

  gate.answer = true;
  gate.asked = 0;
  EXPECT_EQ(2u, RunTop(script));
  EXPECT_EQ((std::vector<std::wstring>{L"ShellExecute", L"box"}), Kinds());  // an empty URL opens nothing
  EXPECT_EQ(4, gate.asked);
  EXPECT_EQ(4, xml.result.exitCode.value_or(-1));
}

// The first run stores answer as 6 (IDYES) and an exit code of 3. The second run's reset clears
// exitCode, savedFile and ntpFetched, but its If still sees answer 6, and the IDNO reply is stored
// as 7.
TEST_F(Run, RunResetsTheResultButKeepsReturnParameters) {
  shell.answer = IDYES;
  RunTop("<MessageBox setReturnParam=\"answer\">q</MessageBox><ApplicationExit returnValue=\"3\"/>");
  xml.result.savedFile = L"x";
  xml.result.ntpFetched = true;
  shell.answer = IDNO;
  EXPECT_EQ(0u, RunTop("<If><Condition><Equal name=\"answer\" value=\"6\"/></Condition>"
                       "<Then><MessageBox setReturnParam=\"seen\">yes</MessageBox></Then></If>"));
  EXPECT_FALSE(xml.result.exitCode.has_value());
  EXPECT_FALSE(xml.result.savedFile.has_value());
  EXPECT_FALSE(xml.result.ntpFetched);
  EXPECT_EQ(L"6", xml.result.GetReturnParameter(L"answer"));
  EXPECT_EQ(L"7", xml.result.GetReturnParameter(L"seen"));
}

// Element text reaches the shell untrimmed: inner, leading, trailing, tab and newline blanks and
// CDATA content are all kept.
TEST_F(Run, ElementTextKeepsItsBlanksAsWritten) {
  RunTop(Box("a  b") + Box(" lead") + Box("trail ") + Box("\ttab\t") + Box("two\n   lines") + Box("<![CDATA[ c  d ]]>"));
  EXPECT_EQ((std::vector<std::wstring>{L"a  b", L" lead", L"trail ", L"\ttab\t", L"two\n   lines", L" c  d "}), Kinds());
}

namespace {

// The argument is the std::function owned by RunWithStack, which stays alive because RunWithStack
// waits for the thread to end.
DWORD WINAPI RunAction(void* action) {
  (*static_cast<std::function<void()>*>(action))();
  return 0;
}

// Runs the action on a thread of its own with the given stack reservation.
void RunWithStack(size_t stackBytes, std::function<void()> action) {
  const KernelHandle thread(
      CreateThread(nullptr, stackBytes, &RunAction, &action, STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr));
  // An ASSERT here only returns from this helper; the caller's failed flag, still true, then
  // reports that the action never ran.
  ASSERT_TRUE(thread);
  ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(thread.get(), INFINITE));
}

}  // namespace

// Builds two nests that reach exactly kMaxElementDepth: a chain of If/Then pairs and a single If
// whose Condition holds And elements. Both must run on a 512 KiB stack and show their boxes.
TEST_F(Run, DeepestIfAndAndTreesWithinTheBoundRunOnAQuarterOfTheDefaultStack) {
  const size_t bound = SettingXml::kMaxElementDepth;
  const std::string equal = "<Equal name=\"isSetIpv6\" value=\"true\"/>";
  // Settings root 1, top Program 2, program "p" 3; each If is two levels
  // below the last, its comparison and the message box one level further.
  std::string ifs, ifEnds;
  // For example, with a bound of 20 the loop adds pairs at levels 4 to 16 and stops at 18. The
  // final If sits at 18, its comparison and box sit at 20, and the ASSERT below holds only for an
  // even bound.
  size_t level = 4;
  for (; level + 2 < bound; level += 2) {
    ifs += "<If><Condition>" + equal + "</Condition><Then>";
    ifEnds += "</Then></If>";
  }
  ifs += "<If><Condition>" + equal + "</Condition><Then>" + Box("deep if") + "</Then></If>";
  ASSERT_EQ(bound, level + 2);
  // If 4, Condition 5, And from 6 down to the comparison at the bound.
  const size_t ands = bound - 6;
  std::string andTree = "<If><Condition>";
  for (size_t i = 0; i < ands; ++i) andTree += "<And>";
  andTree += equal;
  for (size_t i = 0; i < ands; ++i) andTree += "</And>";
  andTree += "</Condition><Then>" + Box("deep and") + "</Then></If>";

  // Both start at failing values, so a run that throws or never finishes fails the checks below.
  unsigned flags = 1;
  bool failed = true;
  RunWithStack(512 * 1024, [&] {
    try {
      LoadScript(xml, folder, "<Program name=\"p\">" + ifs + ifEnds + andTree + "</Program>");
      flags = xml.RunProgram(L"p");
      failed = false;
    } catch (const SettingXmlError&) {
    }
  });
  ASSERT_FALSE(failed);
  EXPECT_EQ(0u, flags);
  EXPECT_EQ((std::vector<std::wstring>{L"deep if", L"deep and"}), Kinds());
}

// A name counts only when it is an exact, case-sensitive MB_ name. A | with no blanks, or with
// blanks on both sides, separates cleanly; blanks on one side only spoil one name, which then adds
// nothing. Empty parts between || are skipped. MB_ICONHAND and MB_ICONSTOP share 0x10, and
// MB_APPLMODAL and MB_DEFBUTTON1 are 0.
TEST(MessageBoxType, TypeTextsGiveTheirFlags) {
  struct Case {
    const wchar_t* text;
    UINT flags;
  } cases[] = {
      {L"", 0},
      {L"MB_OK", MB_OK},
      {L"MB_YESNO | MB_ICONQUESTION", MB_YESNO | MB_ICONQUESTION},
      {L"MB_YESNO|MB_ICONQUESTION", MB_YESNO | MB_ICONQUESTION},
      {L"MB_YESNO \t|\t  MB_ICONQUESTION", MB_YESNO | MB_ICONQUESTION},
      {L"MB_YESNO |MB_ICONQUESTION", MB_ICONQUESTION},  // "MB_YESNO " is not a name
      {L"MB_YESNO| MB_ICONQUESTION", MB_YESNO},
      {L"mb_yesno", 0},
      {L"MB_OKCANCEL|MB_ICONWARNING|MB_DEFBUTTON2|MB_TOPMOST", MB_OKCANCEL | MB_ICONWARNING | MB_DEFBUTTON2 | MB_TOPMOST},
      {L"MB_ICONERROR||MB_RETRYCANCEL", MB_ICONERROR | MB_RETRYCANCEL},
      {L"MB_CANCELTRYCONTINUE | MB_SERVICE_NOTIFICATION", 0x6 | 0x200000},
      {L"MB_SYSTEMMODAL | MB_TASKMODAL | MB_SETFOREGROUND | MB_RIGHT | MB_RTLREADING", 0x1000 | 0x2000 | 0x10000 | 0x80000 | 0x100000},
      {L"MB_ABORTRETRYIGNORE | MB_ICONINFORMATION | MB_DEFBUTTON3 | MB_DEFAULT_DESKTOP_ONLY", 0x2 | 0x40 | 0x200 | 0x20000},
      {L"MB_YESNOCANCEL | MB_ICONASTERISK | MB_DEFBUTTON4 | MB_SERVICE_NOTIFICATION_NT3X", 0x3 | 0x40 | 0x300 | 0x40000},
      {L"MB_ICONHAND | MB_ICONSTOP | MB_ICONEXCLAMATION | MB_APPLMODAL | MB_DEFBUTTON1", 0x10 | 0x30},
  };
  for (const Case& c : cases) EXPECT_EQ(c.flags, SettingXmlProgram::ParseMessageBoxType(c.text)) << c.text;
}

// The literal backslash-n becomes a newline and UTF-8 text is converted. The owner is the desktop
// window, the title passes through as written, and IDCANCEL (2) is stored under setReturnParam. An
// empty element shows an empty text with type 0.
TEST_F(Run, MessageBoxShowsItsTextAndRecordsTheAnswer) {
  shell.answer = IDCANCEL;
  RunTop("<MessageBox title=\"T %%Major%%\" type=\"MB_OKCANCEL | MB_ICONQUESTION\" setReturnParam=\"r\">"
         "line 1\\nline 2 \xE6\x97\xA5</MessageBox><MessageBox/>");
  ASSERT_EQ(2u, shell.calls.size());
  EXPECT_EQ(GetDesktopWindow(), shell.calls[0].owner);
  EXPECT_EQ(L"line 1\nline 2 \u65e5", shell.calls[0].text);
  EXPECT_EQ(L"T %%Major%%", shell.calls[0].title);  // no version variables set
  EXPECT_EQ(UINT(MB_OKCANCEL | MB_ICONQUESTION), shell.calls[0].type);
  EXPECT_EQ(L"2", xml.result.GetReturnParameter(L"r"));
  EXPECT_EQ(L"", shell.calls[1].text);
  EXPECT_EQ(0u, shell.calls[1].type);

  // A shell answer of 0, with last error 1400, makes the element throw 13 with that error in the
  // message; the next box is never shown, so the shell receives only one more call.
  shell.answer = 0;
  shell.answerError = 1400;
  std::wstring message;
  EXPECT_EQ(13, ErrorCodeOf([&] { RunTop("<MessageBox>x</MessageBox>" + Box("never")); }, &message));
  EXPECT_NE(std::wstring::npos, message.find(L"GetLastError=1400ld"));
  EXPECT_EQ(1u, shell.calls.size() - 2);
}

// Relative names resolve against baseFolder, which is also the working folder; an absolute name
// gets no working folder. Unknown showCmd names such as SW_HIDDEN fall back to SW_SHOW, SW_MAX
// gives 11, and an unknown searchPathType acts as the default. Only wait="true", compared exactly,
// uses ShellExecuteEx, with no working folder. A missing file or empty text starts nothing.
TEST_F(Run, ExecuteStartsTheFileItFound) {
  folder.Write(L"tool.exe", "MZ");
  folder.Write(L"sub\\other.exe", "MZ");
  const std::wstring base = folder.Text();
  struct Case {
    std::string element;
    const wchar_t* kind;  // empty: nothing started
    std::wstring file, parameters, folder;
    int show;
  } cases[] = {
      {"<Execute>tool.exe</Execute>", L"ShellExecute", base + L"\\tool.exe", L"", base, SW_SHOW},
      {"<Execute param=\"--exec -x\" showCmd=\"SW_HIDE\">sub\\other.exe</Execute>", L"ShellExecute",
       base + L"\\sub\\other.exe", L"--exec -x", base, SW_HIDE},
      {"<Execute showCmd=\"SW_HIDDEN\">tool.exe</Execute>", L"ShellExecute", base + L"\\tool.exe", L"", base, SW_SHOW},
      {"<Execute showCmd=\"SW_MAX\" searchPathType=\"elsewhere\">tool.exe</Execute>", L"ShellExecute",
       base + L"\\tool.exe", L"", base, 11},
      {"<Execute>" + Utf8(base) + "\\tool.exe</Execute>", L"ShellExecute", base + L"\\tool.exe", L"", L"", SW_SHOW},
      {"<Execute wait=\"true\" param=\"a b\" showCmd=\"SW_SHOWMINIMIZED\">tool.exe</Execute>", L"ShellExecuteEx",
       base + L"\\tool.exe", L"a b", L"", SW_SHOWMINIMIZED},
      {"<Execute wait=\"TRUE\">tool.exe</Execute>", L"ShellExecute", base + L"\\tool.exe", L"", base, SW_SHOW},
      {"<Execute wait=\"false\">tool.exe</Execute>", L"ShellExecute", base + L"\\tool.exe", L"", base, SW_SHOW},
      {"<Execute>missing.exe</Execute>", L"", L"", L"", L"", 0},
      {"<Execute></Execute>", L"", L"", L"", L"", 0},
      {"<Execute wait=\"true\">" + Utf8(base) + "\\missing.exe</Execute>", L"", L"", L"", L"", 0},
  };
  for (const Case& c : cases) {
    shell.calls.clear();
    EXPECT_EQ(0u, RunTop(c.element)) << c.element;
    if (!*c.kind) {
      EXPECT_TRUE(shell.calls.empty()) << c.element;
      continue;
    }
    ASSERT_EQ(1u, shell.calls.size()) << c.element;
    const auto& call = shell.calls[0];
    EXPECT_EQ(c.kind, call.kind) << c.element;
    // Every start passes no owner window and no verb.
    EXPECT_EQ(nullptr, call.owner) << c.element;
    EXPECT_FALSE(call.hasVerb) << c.element;
    EXPECT_EQ(c.file, call.file) << c.element;
    EXPECT_EQ(c.parameters, call.parameters) << c.element;
    EXPECT_EQ(c.folder, call.folder) << c.element;
    EXPECT_EQ(c.show, call.show) << c.element;
    // ShellExecuteEx runs with SEE_MASK_NOCLOSEPROCESS.
    if (call.kind == L"ShellExecuteEx") {
      EXPECT_EQ(ULONG(SEE_MASK_NOCLOSEPROCESS), call.mask);
    }
  }
}

// A failing ShellExecute throws 14 and a failing ShellExecuteEx throws 15; each message carries
// the configured result.
TEST_F(Run, ExecuteFailuresThrowTheShellsResult) {
  folder.Write(L"tool.exe", "MZ");
  shell.executeResult = 2;
  std::wstring message;
  EXPECT_EQ(14, ErrorCodeOf([&] { RunTop("<Execute>tool.exe</Execute>"); }, &message));
  EXPECT_NE(std::wstring::npos, message.find(L"ErrorCode=2ld"));
  shell.executeResult = 32;
  EXPECT_EQ(15, ErrorCodeOf([&] { RunTop("<Execute wait=\"true\">tool.exe</Execute>"); }, &message));
  EXPECT_NE(std::wstring::npos, message.find(L"ShellExecuteEx API"));
  EXPECT_NE(std::wstring::npos, message.find(L"ErrorCode=32ld"));
}

// The script pauses only when the whole text is a nonzero decimal that fits in 32 bits. Blanks,
// signs, units, 0, an empty element or 4294967296 (2^32) make it go on at once, without error.
TEST_F(Run, SleepHoldsTheScriptOnlyForADecimalText) {
  struct Case {
    const char* element;
    bool pauses;
  } cases[] = {
      {"<Sleep>700</Sleep>", true},     {"<Sleep>7 00</Sleep>", false}, {"<Sleep>700ms</Sleep>", false},
      {"<Sleep>-700</Sleep>", false},   {"<Sleep>0</Sleep>", false},    {"<Sleep/>", false},
      {"<Sleep>4294967296</Sleep>", false}, {"<Sleep> 700</Sleep>", false}, {"<Sleep>700 </Sleep>", false},
      {"<Sleep>\n700\n</Sleep>", false},
  };
  for (const Case& c : cases) {
    const ULONGLONG start = GetTickCount64();
    EXPECT_EQ(0u, RunTop(c.element)) << c.element;
    // The bounds leave slack for tick granularity: at least 650 ms for a 700 ms pause, and under
    // 400 ms otherwise.
    const ULONGLONG elapsed = GetTickCount64() - start;
    if (c.pauses)
      EXPECT_GE(elapsed, 650u) << c.element;
    else
      EXPECT_LT(elapsed, 400u) << c.element;
  }
}

namespace {

// A registry key of this test run, removed at the end.
class TestKey {
 public:
  // Creates or opens the key with full access.
  TestKey(HKEY root, const std::wstring& path) : root_(root), path_(path) {
    RegCreateKeyExW(root_, path_.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key_, nullptr);
  }
  // RegDeleteTreeW removes the key with everything beneath it.
  ~TestKey() {
    RegCloseKey(key_);
    RegDeleteTreeW(root_, path_.c_str());
  }
  void Set(const std::wstring& name, DWORD type, const void* data, DWORD size) {
    RegSetValueExW(key_, name.c_str(), 0, type, static_cast<const BYTE*>(data), size);
  }
  void SetText(const std::wstring& name, const std::wstring& text) {
    // The size includes the terminating NUL.
    Set(name, REG_SZ, text.c_str(), static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
  }

 private:
  HKEY root_;
  std::wstring path_;
  HKEY key_ = nullptr;
};

std::wstring RunKeyPath(const std::wstring& leaf) {
  // The process id keeps keys from separate test processes apart.
  return L"Software\\KestrelScriptTest-" + std::to_wstring(GetCurrentProcessId()) + leaf;
}

}  // namespace

// The key text is a root name, then a path, then the value name as the last segment. Unterminated
// data stops at its length, an odd byte count drops the last byte, and a DWORD is read as two
// UTF-16 units. Text stops at an embedded NUL, and 600 characters give an empty result while 511
// fit. Root names are case-sensitive, value names are not.
TEST(ReadRegistry, ReadsNoFurtherThanTheValue) {
  const std::wstring path = RunKeyPath(L"\\read");
  TestKey key(HKEY_CURRENT_USER, path);
  key.SetText(L"text", L"C:\\Folder");
  key.Set(L"unterminated", REG_BINARY, L"abcXYZ", 3 * sizeof(wchar_t));
  key.Set(L"odd", REG_BINARY, "a\0b\0c", 5);
  const DWORD number = 0x00410042;  // "BA" as UTF-16, then no NUL
  key.Set(L"number", REG_DWORD, &number, sizeof(number));
  key.Set(L"empty", REG_BINARY, "", 0);
  const std::wstring big(600, L'x');
  key.SetText(L"big", big);
  const std::wstring fits(511, L'y');
  key.SetText(L"fits", fits);
  key.Set(L"nul", REG_SZ, L"ab\0cd", 6 * sizeof(wchar_t));
  // Declared after key, so it is destroyed first, and its RegDeleteTreeW removes the whole test
  // tree, path included.
  TestKey root(HKEY_CURRENT_USER, RunKeyPath(L""));
  root.SetText(L"top", L"at top");

  struct Case {
    std::wstring key;
    std::wstring value;
  } cases[] = {
      {L"HKCU\\" + path + L"\\text", L"C:\\Folder"},
      {L"HKEY_CURRENT_USER\\" + path + L"\\text", L"C:\\Folder"},
      {L"HKCU\\" + path + L"\\unterminated", L"abc"},
      {L"HKCU\\" + path + L"\\odd", L"ab"},
      {L"HKCU\\" + path + L"\\number", L"BA"},
      {L"HKCU\\" + path + L"\\empty", L""},
      {L"HKCU\\" + path + L"\\big", L""},  // larger than the buffer
      {L"HKCU\\" + path + L"\\fits", fits},
      {L"HKCU\\" + path + L"\\nul", L"ab"},
      {L"HKCU\\" + path + L"\\missing", L""},
      {L"HKCU\\" + RunKeyPath(L"") + L"\\top", L"at top"},
      {L"HKCU\\" + path + L"\\TEXT", L"C:\\Folder"},
      {L"hkcu\\" + path + L"\\text", L""},
      {L"HKXX\\" + path + L"\\text", L""},
      {L"HKCU", L""},
      {L"", L""},
  };
  for (const Case& c : cases) EXPECT_EQ(c.value, SettingXmlProgram::ReadRegistry(c.key)) << c.key;
}

// With searchPathType registry, the folder comes from a value under the HKEY_LOCAL_MACHINE key
// named by the operatorToolInfo registry hklm Set, joined to the Program Files folder. With
// registryFullKey, the folder is the value read from a full root, key and value path. In both
// cases the folder is also the working folder.
TEST_F(Run, ExecuteFolderComesFromTheRegistry) {
  const std::wstring base = RunKeyPath(L"\\operator");
  TestKey machine(HKEY_LOCAL_MACHINE, base + L"\\folder");
  machine.SetText(L"PROGRAM_FILES", L"Vendor\\Tool");
  TestKey user(HKEY_CURRENT_USER, RunKeyPath(L"\\full"));
  user.SetText(L"dir", folder.Text() + L"\\sub");
  folder.Write(L"sub\\tool.exe", "MZ");

  // The expected path uses the same Program Files folder, and the tool is copied there so the file
  // exists; the Vendor folder is removed after the checks.
  wchar_t programFiles[MAX_PATH] = {};
  SHGetFolderPathW(nullptr, CSIDL_PROGRAM_FILES, nullptr, SHGFP_TYPE_DEFAULT, programFiles);
  const std::wstring installed = std::wstring(programFiles) + L"\\Vendor\\Tool";
  CreateDirectoryW((std::wstring(programFiles) + L"\\Vendor").c_str(), nullptr);
  CreateDirectoryW(installed.c_str(), nullptr);
  Kestrel::Testing::TempFolder scratch;
  std::filesystem::copy_file(scratch.Write(L"t.exe", "MZ"), installed + L"\\t.exe",
                             std::filesystem::copy_options::overwrite_existing);

  const std::string settings = "<Group name=\"operatorToolInfo\"><Group name=\"registry\"><Set name=\"hklm\" value=\"" +
                               Utf8(base) + "\"/></Group></Group>";
  RunTop(settings + "<Execute searchPathType=\"registry\" registryKey=\"PROGRAM_FILES\">t.exe</Execute>"
                    "<Execute searchPathType=\"registryFullKey\" registryKey=\"HKCU\\" + Utf8(RunKeyPath(L"\\full")) +
         "\\dir\">tool.exe</Execute>");
  ASSERT_EQ(2u, shell.calls.size());
  EXPECT_EQ(installed + L"\\t.exe", shell.calls[0].file);
  EXPECT_EQ(installed, shell.calls[0].folder);
  EXPECT_EQ(folder.Text() + L"\\sub\\tool.exe", shell.calls[1].file);
  EXPECT_EQ(folder.Text() + L"\\sub", shell.calls[1].folder);
  std::filesystem::remove_all(std::wstring(programFiles) + L"\\Vendor");

  // Without the Set value the lookup fails like any other.
  EXPECT_EQ(7, ErrorCodeOf([&] { RunTop("<Execute searchPathType=\"registry\" registryKey=\"X\">t.exe</Execute>"); }));
  // An unreadable value gives an empty folder part: nothing there to start.
  shell.calls.clear();
  RunTop("<Execute searchPathType=\"registryFullKey\" registryKey=\"HKCU\\nothing\\here\">tool.exe</Execute>");
  EXPECT_TRUE(shell.calls.empty());
}
