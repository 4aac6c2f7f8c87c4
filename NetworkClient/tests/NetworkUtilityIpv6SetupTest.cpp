// The setting program's IPv6 steps through Ambry.dll's adapter exports, over
// the scripted adapter on Windows XP (where IPv6 may be missing) and the
// recording netsh, which stands in for the renewal command. The pauses
// after a renewal go through the seam: they are counted, not slept.
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "NetworkClient/NetworkUtility.h"
#include "UtilityLibrary/tests/ScriptedAdapter/ScriptedAdapter.h"
#include "UtilityLibrary/tests/RecordingNetsh.h"

namespace {

namespace Scripted = Kestrel::Testing::ScriptedAdapter;
namespace Network = Kestrel::Harbor::LibHarbor::NetworkUtility;
namespace RecordingNetsh = Kestrel::Testing::RecordingNetsh;

std::string Describe(const Scripted::Script& script) {
  std::string text;
  for (const auto& entry : script) text += entry.first + "=" + entry.second + " ";
  return text;
}

std::vector<unsigned long> pauses;
// Run at a pause, with its number (1 for the first); may change the script.
std::function<void(size_t)> atPause;

// The command lines the recording netsh was started with, as they are: the
// renewal starts the system folder's netsh with the line "netsh ...".
std::vector<std::string> NetshRuns() {
  std::vector<std::string> runs;
  std::ifstream file{std::filesystem::path(RecordingNetsh::LogPath())};
  for (std::string line; std::getline(file, line);) runs.push_back(line);
  return runs;
}

void CountPause(unsigned long milliseconds) {
  pauses.push_back(milliseconds);
  if (atPause) atPause(pauses.size());
}

class Ipv6Setup : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { RecordingNetsh::Install(); }
  static void TearDownTestSuite() { RecordingNetsh::Restore(); }
  void SetUp() override {
    RecordingNetsh::Start(nullptr);
    pauses.clear();
    atPause = nullptr;
    previousPause_ = Network::ReplaceRenewalPause(CountPause);
  }
  void TearDown() override {
    Network::ReplaceRenewalPause(previousPause_);
    Scripted::WriteScript({});
  }

  Network::PauseFunction previousPause_ = nullptr;
};

struct ChangeCase {
  Scripted::Script script;
  bool result;
  Scripted::Script after;  // keys of the script once the step is done
};

void ExpectChanges(bool (*step)(Network::NicList&), const std::vector<ChangeCase>& cases) {
  for (const ChangeCase& c : cases) {
    SCOPED_TRACE(Describe(c.script));
    Scripted::WriteScript(c.script);
    Network::NicList nics;
    EXPECT_EQ(c.result, step(nics));
    EXPECT_EQ(1u, nics.size());
    const Scripted::Script now = Scripted::ReadScript();
    for (const auto& entry : c.after) EXPECT_EQ(entry.second, Scripted::Value(now, entry.first.c_str(), "")) << entry.first;
  }
}

}  // namespace

TEST_F(Ipv6Setup, InstallTakesAnAdapterThatHasOrAcceptsTheProtocol) {
  ExpectChanges(Network::InstallIpv6Protocol,
                {
                    // Installed already: nothing is installed.
                    {{{"ipv6", "installed"}}, true, {{"ipv6", "installed"}}},
                    {{{"ipv6", "absent"}}, true, {{"ipv6", "installed"}}},
                    // A success that asks for a restart counts, though the
                    // component comes only with the restart.
                    {{{"ipv6", "absent"}, {"install_result", "0x0004A020"}}, true, {{"ipv6", "absent"}}},
                    {{{"ipv6", "absent"}, {"install_result", "0x80004005"}}, false, {{"ipv6", "absent"}}},
                    // Another program holds the write lock.
                    {{{"ipv6", "absent"}, {"lock_holder", "Other setup"}}, false, {{"ipv6", "absent"}}},
                });
}

TEST_F(Ipv6Setup, EnableBindsTheProtocolWhereTheBindingCanChange) {
  ExpectChanges(Network::EnableIpv6Protocol,
                {
                    {{{"ipv6_bound", "1"}}, true, {{"ipv6_bound", "1"}}},
                    {{{"ipv6_bound", "0"}}, true, {{"ipv6_bound", "1"}}},
                    {{{"ipv6_bound", "0"}, {"ipv6_bindable", "0"}}, false, {{"ipv6_bound", "0"}}},
                });
}

TEST_F(Ipv6Setup, RenewalOnlyWithoutAnAddressAndAskedAgainAfterwards) {
  const std::string renewal = "interface ipv6 renew";
  struct Case {
    const char* label;
    const char* address;
    const wchar_t* netshExits;
    size_t addressAtPause;  // 0: never
    bool result;
    size_t renewals;
    size_t pauseCount;
  } cases[] = {
      {"assigned already", "global", nullptr, 0, true, 0, 0},
      {"renewed, no address ever", "none", nullptr, 0, false, 1, Network::kRenewalChecks - 1},
      {"renewed, address after a while", "none", nullptr, 3, true, 1, 3},
      {"renewed, only link-local", "linklocal", nullptr, 0, false, 1, Network::kRenewalChecks - 1},
      {"renewal failed", "none", L"1", 0, false, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Scripted::WriteScript({{"ipv6_address", c.address}});
    RecordingNetsh::Start(c.netshExits);
    pauses.clear();
    atPause = [&](size_t number) {
      if (number == c.addressAtPause) Scripted::WriteScript({{"ipv6_address", "global"}});
    };
    Network::NicList nics;
    EXPECT_EQ(c.result, Network::RenewIpv6Address(nics));
    const std::vector<std::string> runs = NetshRuns();
    ASSERT_EQ(c.renewals, runs.size());
    if (!runs.empty()) {
      EXPECT_NE(std::string::npos, runs[0].find(renewal)) << runs[0];
    }
    EXPECT_EQ(c.pauseCount, pauses.size());
    for (unsigned long pause : pauses) EXPECT_EQ(Network::kRenewalPauseMilliseconds, pause);
  }
}

TEST_F(Ipv6Setup, EveryStepIsFalseWithoutTheProtocolAnywhere) {
  Scripted::WriteScript({{"ipv6", "absent"}, {"install_result", "0x80004005"}, {"ipv6_bindable", "0"},
                         {"ipv6_bound", "0"}, {"ipv6_address", "none"}});
  RecordingNetsh::Start(L"1");
  Network::NicList nics;
  EXPECT_FALSE(Network::InstallIpv6Protocol(nics));
  EXPECT_FALSE(Network::EnableIpv6Protocol(nics));
  EXPECT_FALSE(Network::RenewIpv6Address(nics));
}

// Run on Windows Server 2003, for which the factory makes no manager.
TEST(Ipv6SetupWithoutManager, EveryStepIsFalseAndNothingRuns) {
  RecordingNetsh::Install();
  RecordingNetsh::Start(nullptr);
  for (bool (*step)(Network::NicList&) :
       {Network::InstallIpv6Protocol, Network::EnableIpv6Protocol, Network::RenewIpv6Address}) {
    Network::NicList nics;
    EXPECT_FALSE(step(nics));
    EXPECT_TRUE(nics.empty());
  }
  EXPECT_TRUE(NetshRuns().empty());
  RecordingNetsh::Restore();
}
