// The IPv6 check through Ambry.dll's adapter exports, over the scripted
// adapter that the wrapper puts into the prefix on the Windows version it is
// given (UtilityLibrary/tests/ScriptedAdapter). Wine has neither network
// devices nor a network configuration object of its own.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "NetworkClient/NetworkUtility.h"
#include "UtilityLibrary/tests/ScriptedAdapter/ScriptedAdapter.h"

namespace {

namespace Scripted = Kestrel::Testing::ScriptedAdapter;
namespace Network = Kestrel::Harbor::LibHarbor::NetworkUtility;

std::string Describe(const Scripted::Script& script) {
  std::string text;
  for (const auto& entry : script) text += entry.first + "=" + entry.second + " ";
  return text;
}

struct Case {
  Scripted::Script script;
  bool available;
};

void ExpectCases(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE(Describe(c.script));
    Scripted::WriteScript(c.script);
    Network::NicList nics;
    EXPECT_EQ(c.available, Network::IsIpv6Available(nics));
    // Every adapter of the manager was listed, in enumeration order.
    EXPECT_EQ(1u, nics.size());
  }
  Scripted::WriteScript({});
}

}  // namespace

// Run on Windows 7: IPv6 counts as installed; bound and an address decide.
TEST(IsIpv6Available, NeedsTheProtocolEnabledAndAnAddressAssigned) {
  ExpectCases({
      {{{"ipv6_address", "global"}}, true},
      {{{"ipv6_address", "linklocal"}}, false},
      {{{"ipv6_address", "none"}}, false},
      {{{"ipv6_address", "global"}, {"ipv6_bound", "0"}}, false},
  });
}

// Run on Windows XP, where IPv6 may not be installed at all.
TEST(IsIpv6AvailableOnXp, NeedsTheProtocolInstalled) {
  ExpectCases({
      {{{"ipv6_address", "global"}, {"ipv6", "absent"}}, false},
      {{{"ipv6_address", "global"}}, true},
  });
}

// Run on Windows Server 2003, for which the factory makes no manager.
TEST(IsIpv6AvailableWithoutManager, IsFalseAndListsNothing) {
  Scripted::WriteScript({{"ipv6_address", "global"}});
  Network::NicList nics;
  EXPECT_FALSE(Network::IsIpv6Available(nics));
  EXPECT_TRUE(nics.empty());
  Network::NicSnapshot snapshot(nics);
  EXPECT_FALSE(snapshot.Ready());
  EXPECT_EQ(nullptr, snapshot.Manager());
}

TEST(CollectNicCallback, AppendsAndGoesOn) {
  Network::NicList nics;
  auto* first = reinterpret_cast<TZelNic*>(0x10);
  auto* second = reinterpret_cast<TZelNic*>(0x20);
  EXPECT_EQ(0, Network::CollectNicCallback(first, &nics));
  EXPECT_EQ(0, Network::CollectNicCallback(second, &nics));
  EXPECT_EQ((Network::NicList{first, second}), nics);
}
