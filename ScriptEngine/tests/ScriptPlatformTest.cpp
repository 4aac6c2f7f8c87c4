// The real message box and program start of a script under Wine: the box is
// found by its window class and answered with a click; the helper program
// is started with and without wait.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <thread>

#include "NetworkClient/PathUtility.h"
#include "ScriptTestSupport.h"

using namespace Kestrel::Harbor;
using namespace Kestrel::Harbor::LibSettingXml;
using namespace Kestrel::Testing;

namespace {

std::wstring Unique(const wchar_t* label) {
  return std::wstring(label) + L"-" + std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(GetTickCount64());
}

std::vector<std::wstring> Lines(const std::string& utf8) {
  std::vector<std::wstring> lines;
  std::wstring all = LibHarbor::StringUtility::Utf8ToWide(utf8);
  size_t start = 0;
  for (size_t end; (end = all.find(L'\n', start)) != std::wstring::npos; start = end + 1)
    lines.push_back(all.substr(start, end - start));
  return lines;
}

bool WaitForFile(const std::wstring& path, DWORD milliseconds) {
  for (DWORD waited = 0; waited < milliseconds; waited += 50) {
    if (std::filesystem::exists(path)) return true;
    Sleep(50);
  }
  return std::filesystem::exists(path);
}

}  // namespace

TEST(RealShell, MessageBoxIsAnsweredByAClick) {
  TempFolder folder;
  SettingXml xml;
  const std::wstring title = Unique(L"Kestrel box");
  LoadScript(xml, folder,
             "<MessageBox title=\"" + Utf8(title) + "\" type=\"MB_YESNO | MB_ICONQUESTION\" setReturnParam=\"answer\">"
             "Question\\nsecond line</MessageBox>");

  std::atomic<bool> hadYesNo{false}, hadOk{true}, clicked{false};
  std::thread answerer([&] {
    for (int i = 0; i < 300 && !clicked; ++i) {
      const HWND box = FindWindowW(L"#32770", title.c_str());
      if (box && IsWindowVisible(box)) {
        const HWND yes = GetDlgItem(box, IDYES);
        hadYesNo = yes && GetDlgItem(box, IDNO);
        hadOk = GetDlgItem(box, IDOK) != nullptr;
        if (yes) {
          SendMessageW(yes, BM_CLICK, 0, 0);
          clicked = true;
        }
      }
      Sleep(50);
    }
  });
  EXPECT_EQ(0u, xml.RunProgram(L""));
  answerer.join();
  EXPECT_TRUE(clicked);
  EXPECT_TRUE(hadYesNo);
  EXPECT_FALSE(hadOk);
  EXPECT_EQ(L"6", xml.result.GetReturnParameter(L"answer"));  // IDYES
}

class RealExecute : public ::testing::Test {
 protected:
  void SetUp() override {
    // A copy of the helper in the script's folder; the test's current
    // folder holds another one of the same name.
    helper = folder / L"ScriptEngineHelper.exe";
    std::filesystem::copy_file(LibHarbor::PathUtility::GetModuleFolder() + L"\\ScriptEngineHelper.exe", helper);
    // The engine in it imports the utility library, which a program finds
    // beside itself.
    std::filesystem::copy_file(LibHarbor::PathUtility::GetModuleFolder() + L"\\Ambry.dll", folder / L"Ambry.dll");
    xml.baseFolder = folder.Text();
  }
  TempFolder folder;
  std::wstring helper;
  SettingXml xml;
};

TEST_F(RealExecute, WaitReturnsAfterTheProgramEnded) {
  const std::wstring record = folder / L"waited.txt";
  LoadScript(xml, folder,
             "<Execute wait=\"true\" showCmd=\"SW_HIDE\" param=\"record &quot;" + Utf8(record) +
                 "&quot; - 800 one &quot;two words&quot;\">ScriptEngineHelper.exe</Execute>");
  const ULONGLONG start = GetTickCount64();
  EXPECT_EQ(0u, xml.RunProgram(L""));
  EXPECT_GE(GetTickCount64() - start, 750u);
  ASSERT_TRUE(std::filesystem::exists(record));
  const auto lines = Lines(ReadBytes(record));
  ASSERT_EQ(4u, lines.size());
  EXPECT_EQ(0, _wcsicmp(helper.c_str(), lines[0].c_str())) << lines[0];
  EXPECT_EQ(L"one", lines[2]);
  EXPECT_EQ(L"two words", lines[3]);
}

TEST_F(RealExecute, WithoutWaitTheScriptGoesOn) {
  const std::wstring record = folder / L"later.txt";
  const std::wstring eventName = L"Local\\" + Unique(L"kestrel-go");
  const HANDLE go = CreateEventW(nullptr, TRUE, FALSE, eventName.c_str());
  LoadScript(xml, folder,
             "<Execute showCmd=\"SW_HIDE\" param=\"record &quot;" + Utf8(record) + "&quot; " + Utf8(eventName) +
                 " 0 alone\">ScriptEngineHelper.exe</Execute>");
  EXPECT_EQ(0u, xml.RunProgram(L""));
  // The helper waits for the event, so nothing can be there yet.
  EXPECT_FALSE(std::filesystem::exists(record));
  Sleep(300);  // let it reach its wait
  SetEvent(go);
  ASSERT_TRUE(WaitForFile(record, 20000));
  CloseHandle(go);
  const auto lines = Lines(ReadBytes(record));
  ASSERT_EQ(3u, lines.size());
  EXPECT_EQ(0, _wcsicmp(helper.c_str(), lines[0].c_str())) << lines[0];  // the file that was checked
  EXPECT_EQ(0, _wcsicmp(folder.Text().c_str(), lines[1].c_str())) << lines[1];  // started in its folder
  EXPECT_EQ(L"alone", lines[2]);
}
