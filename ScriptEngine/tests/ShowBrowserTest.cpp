// ShowBrowser of the full engine: the connection test against listeners on
// loopback and a closed port, the outcomes, and the real shell call.
#include <gtest/gtest.h>

#include <winsock2.h>

#include "LoopbackListener.h"
#include "NetworkClient/PathUtility.h"
#include "ScriptTestSupport.h"

using namespace Kestrel::Harbor;
using namespace Kestrel::Harbor::LibSettingXml;
using namespace Kestrel::Testing;

namespace {

// Each test builds a one-element script, runs it and reads its return parameter "r". The recording
// shell captures every shell call, so no browser is opened.
class ShowBrowser : public ::testing::Test {
 protected:
  void SetUp() override {
    xml.shell = &shell;
    xml.baseFolder = folder.Text();
  }
  // The attributes and URL go straight into the script text, so a test can leave out either the
  // connection-test attributes or the URL.
  std::wstring Outcome(const std::string& attributes, const std::string& url) {
    LoadScript(xml, folder, "<ShowBrowser " + attributes + " setReturnParam=\"r\">" + url + "</ShowBrowser>");
    xml.RunProgram(L"");
    return xml.result.GetReturnParameter(L"r");
  }
  TempFolder folder;
  RecordingShell shell;
  SettingXml xml;
};

}  // namespace

TEST_F(ShowBrowser, WithoutTestsTheUrlGoesToTheShell) {
  EXPECT_EQ(L"0", Outcome("", "http://a.test/x"));
  ASSERT_EQ(1u, shell.calls.size());
  EXPECT_EQ(L"ShellExecute", shell.calls[0].kind);
  EXPECT_EQ(GetDesktopWindow(), shell.calls[0].owner);
  EXPECT_FALSE(shell.calls[0].hasVerb);
  EXPECT_EQ(L"http://a.test/x", shell.calls[0].file);
  EXPECT_EQ(L"", shell.calls[0].parameters);
  EXPECT_EQ(SW_SHOW, shell.calls[0].show);

  shell.executeResult = 2;
  // Only the exact text "true" turns the tests on. Because "True" and "yes" do not, the shell is
  // still called, and its result 2 becomes the outcome "99".
  EXPECT_EQ(L"99", Outcome("getaddrinfo=\"True\" connection=\"yes\"", "http://a.test/x"));  // other texts: off
  EXPECT_EQ(2u, shell.calls.size());
}

TEST_F(ShowBrowser, EmptyUrlStoresNothing) {
  EXPECT_EQ(L"", Outcome("", ""));
  EXPECT_TRUE(shell.calls.empty());
}

TEST_F(ShowBrowser, ConnectionTestDecidesWhetherTheUrlIsOpened) {
  Listener open("127.0.0.1", 0);
  ASSERT_TRUE(open.Listening());
  Listener closed("127.0.0.1", 0);
  ASSERT_TRUE(closed.Listening());
  // Binding port 0 and then closing yields a port number that nothing listens on.
  closed.Close();

  struct Case {
    std::string url;
    const wchar_t* outcome;
  } cases[] = {
      {"http://127.0.0.1:" + open.Port() + "/x", L"0"},
      {"http://localhost:" + open.Port() + "/", L"0"},
      {"http://127.0.0.1:" + closed.Port() + "/x", L"20"},
      {"http://[::1]:" + open.Port() + "/", L"20"},  // IPv4 only
  };
  for (const Case& c : cases) {
    shell.calls.clear();
    EXPECT_EQ(c.outcome, Outcome("getaddrinfo=\"true\" connection=\"true\"", c.url)) << c.url;
    // The shell is called only when the outcome is "0"; a failed connection test stops the URL
    // before it reaches the shell.
    EXPECT_EQ(std::wstring(c.outcome) == L"0" ? 1u : 0u, shell.calls.size()) << c.url;
  }
}

TEST_F(ShowBrowser, HttpsWithoutPortIsTestedOnPort80) {
  Listener web("127.0.0.77", 80);
  ASSERT_TRUE(web.Listening());
  EXPECT_EQ(L"0", Outcome("connection=\"true\"", "https://127.0.0.77/"));
  EXPECT_EQ(L"20", Outcome("connection=\"true\"", "https://127.0.0.78/"));
}

// This test uses the system shell instead of the recording one: an existing program gives "0" and
// a missing file gives "99".
TEST_F(ShowBrowser, RealShellCall) {
  xml.shell = &ScriptShell::System();
  // A program that ends at once without arguments, and a file that is not there.
  const std::string helper = Utf8(LibHarbor::PathUtility::GetModuleFolder() + L"\\ScriptEngineHelper.exe");
  EXPECT_EQ(L"0", Outcome("", helper));
  EXPECT_EQ(L"99", Outcome("", Utf8(folder / L"absent.exe")));
}
