// The clock check from a real time fetch: chronyd on 127.0.0.1:123 (with
// -x) serves this machine's clock, and the clock seam shows the machine's
// clock off by as much as each case needs. The workflow then hands over to
// Fettle with the command line that the settings file gives for the clock.
#include <winsock2.h>  // before windows.h: the clock seam's header needs it

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <thread>

#include "AssayTestSupport.h"
#include "CheckProgram/EulaDlg.h"
#include "CheckProgram/Utils.h"
#include "CheckProgram/Workflow.h"
#include "UtilityLibrary/Net/LocalClock.h"
#include "UtilityLibrary/tests/TestFixtures.h"

using namespace Kestrel::Harbor;
using namespace Kestrel::Harbor::Assay;
using namespace Kestrel::Testing;

namespace {

// The machine's clock as the seam shows it: off by this many milliseconds.
std::atomic<int64_t> clockOffset{0};

void WINAPI OffsetClock(FILETIME* now) {
  GetSystemTimeAsFileTime(now);
  ULARGE_INTEGER ticks{};
  ticks.LowPart = now->dwLowDateTime;
  ticks.HighPart = now->dwHighDateTime;
  ticks.QuadPart += static_cast<uint64_t>(clockOffset.load() * 10000);
  now->dwLowDateTime = ticks.LowPart;
  now->dwHighDateTime = ticks.HighPart;
}

class AssayClock : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { LoadAssayResources(); }
  void SetUp() override {
    FakeSystem::Reset();  // an administrator, IPv6 ready
    previous_ = Kestrel::Net::ReplaceGetSystemTime(&OffsetClock);
    xml.baseFolder = folder.Text();
    for (const wchar_t* name : {L"Fettle.exe", L"downloadFailed.exe"}) folder.Write(name, "x");
    CopyFileW(FixturePath(L"assay", L"licence.rtf").c_str(), (folder / L"licence.rtf").c_str(), FALSE);
    // The sample's hand-over: the setting that is not needed is left out.
    folder.Write(L"Assay.xml",
                 "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Settings><Program name=\"Assay\">"
                 "<Set name=\"license_uri\" value=\"licence.rtf\"/>"
                 "<Set name=\"ipv6_enabled\" value=\"true\"/>"
                 "<Program name=\"checkNtp\"><Ntp enabled=\"true\" diff=\"60000\" timeout=\"3000\">"
                 "<Thread><Server>127.0.0.1</Server></Thread></Ntp></Program>"
                 "<Program name=\"downloadSkiff\"><Program name=\"downloadFailed\">"
                 "<Execute>downloadFailed.exe</Execute></Program><Program name=\"authenticodeFailed\"/></Program>"
                 "<Program name=\"execFettle\"><If>"
                 "<Condition><Equal name=\"isSetIpv6\" value=\"true\"/></Condition>"
                 "<Then><Execute param=\"--exec --parent Assay --no_ipv6\">Fettle.exe</Execute></Then>"
                 "<Else><If><Condition><Equal name=\"isSetNtp\" value=\"true\"/></Condition>"
                 "<Then><Execute param=\"--exec --parent Assay --no_ntp\">Fettle.exe</Execute></Then>"
                 "<Else><Execute param=\"--exec --parent Assay\">Fettle.exe</Execute></Else></If></Else>"
                 "</If></Program></Program></Settings>");
    xml.xmlFileName = L"Assay.xml";
    xml.Load();
    xml.topProgramName = L"Assay";
  }
  void TearDown() override {
    Kestrel::Net::ReplaceGetSystemTime(previous_);
    clockOffset = 0;
  }

  TempFolder folder;
  LibSettingXml::SettingXml xml;
  Kestrel::Net::GetSystemTimeFunction previous_ = nullptr;
};

}  // namespace

TEST_F(AssayClock, FetchedTimeDecidesTheHandOverToFettle) {
  struct Case {
    const char* what;
    int64_t offset;
    bool needed;
  } cases[] = {
      {"clock right", 0, false},
      {"two minutes ahead", 120000, true},
      {"two minutes behind", -120000, true},
      {"half a minute ahead", 30000, false},
  };
  for (const Case& c : cases) {
    clockOffset = c.offset;
    StartRecorder recorder;
    xml.shell = &recorder;
    Utils utils(FakeSystem::Services());
    utils.SetArguments({L"--exec"});
    utils.ParseCommandLine();
    std::thread driver([&] { EXPECT_TRUE(AwaitAndPress(kLicenceTitle, CEulaDlg::kAgreeId)) << c.what; });
    EXPECT_EQ(1, RunWorkflow(xml, utils)) << c.what;
    driver.join();
    EXPECT_EQ(c.needed, utils.IsClockSettingNeeded()) << c.what;
    EXPECT_FALSE(utils.IsIpv6SettingNeeded()) << c.what;
    if (c.needed) {
      EXPECT_EQ(std::vector<std::wstring>{folder / L"Fettle.exe"}, recorder.Started()) << c.what;
      EXPECT_EQ(std::vector<std::wstring>{L"--exec --parent Assay --no_ipv6"}, recorder.Parameters()) << c.what;
    } else {
      // No hand-over: the download ran (here without a Download element, so as failed).
      EXPECT_EQ(std::vector<std::wstring>{folder / L"downloadFailed.exe"}, recorder.Started()) << c.what;
    }
  }
}
