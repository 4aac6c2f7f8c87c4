/*
 * Tests IpHelper's walks by setting function pointers such as GetAdaptersAddresses,
 * GetAdaptersInfo, GetIfEntry and IpReleaseAddress in a local IpHelper to scripted functions. The
 * static walks take that table as their first argument, so each test sees exactly what its scripts
 * return. ScriptedAddresses lays out one adapter's whole list in the caller's buffer, steered by
 * the global script. Its operStatus and growth count let tests check the status filter, the retry
 * on ERROR_BUFFER_OVERFLOW and the kListCallAttempts bound. The ScriptedTable fixture resets
 * script before each test, and other tests cover AddressOriginOf, PrefixMatches and the shared
 * Instance on the real system.
 */
#include <gtest/gtest.h>

#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>
#include <iphlpapi.h>

#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "UtilityLibrary/Nic/IpHelper.h"
#include "UtilityLibrary/WinBase/StringUtility.h"

using namespace Kestrel::Nic;

namespace {

TZelIpAddr V4(uint8_t a, uint8_t b, uint8_t c, uint8_t d) {
  TZelIpAddr address = {};
  address.type = 4;
  address.address[0] = a;
  address.address[1] = b;
  address.address[2] = c;
  address.address[3] = d;
  return address;
}

// Copies head into the leading bytes, puts last at byte 15 and leaves the rest zero, so V6({0xFE,
// 0x80}, 0x01) gives fe80::1.
TZelIpAddr V6(std::initializer_list<uint8_t> head, uint8_t last) {
  TZelIpAddr address = {};
  address.type = 6;
  std::copy(head.begin(), head.end(), address.address);
  address.address[15] = last;
  return address;
}

// One adapter's address list as the system lays it out: every record and
// socket address inside the caller's buffer.
struct ScriptedList {
  // The records come first and the socket addresses after them. Each record points into the later
  // arrays, so the whole list lies inside the one buffer ScriptedAddresses is given.
  IP_ADAPTER_ADDRESSES adapter;
  IP_ADAPTER_UNICAST_ADDRESS unicast[4];
  IP_ADAPTER_PREFIX prefix[5];
  IP_ADAPTER_DNS_SERVER_ADDRESS dns[2];
  SOCKADDR_INET unicastAddress[4];
  SOCKADDR_INET prefixAddress[5];
  SOCKADDR_INET dnsAddress[2];
  char name[64];
};

// Any type other than 4 is laid out as IPv6.
SOCKADDR_INET SocketAddressOf(const TZelIpAddr& address) {
  SOCKADDR_INET socketAddress = {};
  if (address.type == 4) {
    socketAddress.Ipv4.sin_family = AF_INET;
    std::memcpy(&socketAddress.Ipv4.sin_addr, address.address, 4);
  } else {
    socketAddress.Ipv6.sin6_family = AF_INET6;
    std::memcpy(&socketAddress.Ipv6.sin6_addr, address.address, 16);
  }
  return socketAddress;
}

// The result points into socketAddress, which must outlive it, and its length follows the family
// already stored in the address.
SOCKET_ADDRESS Point(SOCKADDR_INET& socketAddress) {
  SOCKET_ADDRESS pointer = {};
  pointer.lpSockaddr = reinterpret_cast<sockaddr*>(&socketAddress);
  pointer.iSockaddrLength = socketAddress.si_family == AF_INET ? sizeof(sockaddr_in) : sizeof(sockaddr_in6);
  return pointer;
}

struct UnicastScript {
  TZelIpAddr address;
  IP_PREFIX_ORIGIN prefixOrigin;
  IP_SUFFIX_ORIGIN suffixOrigin;
};

// A single global that ScriptedAddresses reads and tests change. calls counts every invocation,
// including those that only report a size.
struct Script {
  IF_OPER_STATUS operStatus = IfOperStatusUp;
  int extraCallsTooSmall = 0;  // the list grows this many times between calls
  int calls = 0;
} script;

// The walk reports the entries in this order, and the expected table in
// AddressWalkTakesTheFirstMatchingPrefix is indexed by this position.
const UnicastScript kUnicast[4] = {
    {V4(192, 168, 1, 10), IpPrefixOriginDhcp, IpSuffixOriginDhcp},
    {V6({0xFD, 0x00, 0x00, 0x01}, 0x10), IpPrefixOriginRouterAdvertisement, IpSuffixOriginRandom},
    {V6({0xFE, 0x80}, 0x01), IpPrefixOriginWellKnown, IpSuffixOriginLinkLayerAddress},
    {V6({0xFD, 0x00, 0x00, 0x02}, 0x05), IpPrefixOriginManual, IpSuffixOriginManual},
};
const std::pair<TZelIpAddr, ULONG> kPrefixes[5] = {
    {V4(0, 0, 0, 0), 0},
    {V4(192, 168, 1, 0), 24},
    {V4(192, 168, 1, 10), 32},
    {V6({0xFD, 0x00, 0x00, 0x01}, 0), 64},
    {V6({0xFD, 0x00}, 0), 16},
};

ULONG WINAPI ScriptedAddresses(ULONG family, ULONG flags, PVOID, PIP_ADAPTER_ADDRESSES buffer, PULONG size) {
  ++script.calls;
  // The walk must ask for both families with prefixes included and no other flags.
  EXPECT_EQ(family, static_cast<ULONG>(AF_UNSPEC));
  EXPECT_EQ(flags, static_cast<ULONG>(GAA_FLAG_INCLUDE_PREFIX));
  // needed grows by 64 bytes per call until calls passes extraCallsTooSmall + 1, then holds. With
  // extraCallsTooSmall 2 the extra bytes are 64, 128, 192, 192, so a caller that retries with each
  // reported size overflows on calls 1 to 3 and fits on call 4.
  const ULONG needed = sizeof(ScriptedList) + 64 * static_cast<ULONG>(script.calls <= script.extraCallsTooSmall + 1
                                                                          ? script.calls
                                                                          : script.extraCallsTooSmall + 1);
  if (buffer == nullptr || *size < needed) {
    *size = needed;
    return ERROR_BUFFER_OVERFLOW;
  }
  // Placement new zero-fills the list inside the caller's buffer, which the size check above
  // guarantees holds at least sizeof(ScriptedList).
  auto* list = new (buffer) ScriptedList();
  std::strcpy(list->name, "{ADAPTER-A}");
  list->adapter.AdapterName = list->name;
  list->adapter.OperStatus = script.operStatus;
  for (int i = 0; i < 4; ++i) {
    list->unicastAddress[i] = SocketAddressOf(kUnicast[i].address);
    list->unicast[i].Address = Point(list->unicastAddress[i]);
    list->unicast[i].PrefixOrigin = kUnicast[i].prefixOrigin;
    list->unicast[i].SuffixOrigin = kUnicast[i].suffixOrigin;
    // Links each record to the next and ends the chain with nullptr; the prefix and DNS loops do
    // the same.
    list->unicast[i].Next = i < 3 ? &list->unicast[i + 1] : nullptr;
  }
  for (int i = 0; i < 5; ++i) {
    list->prefixAddress[i] = SocketAddressOf(kPrefixes[i].first);
    list->prefix[i].Address = Point(list->prefixAddress[i]);
    list->prefix[i].PrefixLength = kPrefixes[i].second;
    list->prefix[i].Next = i < 4 ? &list->prefix[i + 1] : nullptr;
  }
  list->dnsAddress[0] = SocketAddressOf(V4(192, 0, 2, 53));
  list->dnsAddress[1] = SocketAddressOf(V6({0xFD, 0x00, 0x00, 0x01}, 0x53));
  for (int i = 0; i < 2; ++i) {
    list->dns[i].Address = Point(list->dnsAddress[i]);
    list->dns[i].Next = i < 1 ? &list->dns[i + 1] : nullptr;
  }
  list->adapter.FirstUnicastAddress = &list->unicast[0];
  list->adapter.FirstPrefix = &list->prefix[0];
  list->adapter.FirstDnsServerAddress = &list->dns[0];
  return NO_ERROR;
}

bool Collect(const AddressEntry& entry, void* user) {
  static_cast<std::vector<AddressEntry>*>(user)->push_back(entry);
  return true;
}

bool CollectDns(const TZelIpAddr& server, void* user) {
  static_cast<std::vector<TZelIpAddr>*>(user)->push_back(server);
  return true;
}

// Returning false asks the walk to stop after the first entry.
bool StopAtFirst(const AddressEntry& entry, void* user) {
  static_cast<std::vector<AddressEntry>*>(user)->push_back(entry);
  return false;
}

std::vector<AddressEntry> WalkScripted(const IpHelper& table, const std::wstring& name) {
  std::vector<AddressEntry> entries;
  IpHelper::EnumerateAddresses(table, &Collect, name, &entries);
  return entries;
}

// Compares every byte, so a match also needs the walk to leave the unused bytes zero, as the
// zeroed expected values have them.
bool SameAddress(const TZelIpAddr& a, const TZelIpAddr& b) { return std::memcmp(&a, &b, sizeof(a)) == 0; }

class ScriptedTable : public ::testing::Test {
 protected:
  void SetUp() override {
    // script is a global that the previous test may have changed, so it is reset before the table
    // is pointed at ScriptedAddresses.
    script = Script();
    table.GetAdaptersAddresses = &ScriptedAddresses;
  }
  IpHelper table;
};

}  // namespace

// Each case gives a prefix origin, a suffix origin, an address family and the origin
// AddressOriginOf must return.
TEST(AddressOrigin, FromPrefixAndSuffixOrigins) {
  // Origins Wine cannot produce: it reports 3/3 for every address.
  struct Case {
    int32_t prefix, suffix;
    uint8_t family;
    int32_t origin;
  } cases[] = {
      {1, 1, 0, 1}, {1, 1, 1, 1}, {3, 3, 0, 2}, {3, 3, 1, 0}, {4, 4, 1, 4}, {4, 5, 1, 4}, {4, 5, 0, 4},
      {2, 4, 1, 5}, {2, 4, 0, 5}, {2, 2, 1, 3}, {2, 2, 0, 3}, {1, 4, 1, 0}, {4, 1, 1, 0}, {2, 5, 1, 0},
      {0, 0, 0, 0}, {1, 1, 2, 0}, {3, 1, 0, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(AddressOriginOf(c.prefix, c.suffix, c.family), c.origin)
        << c.prefix << "/" << c.suffix << " family " << int(c.family);
}

// a and c share 192.168, and their third bytes are 1 (00000001) and 0x7F (01111111). Bit 17 is 0
// in both, so 17 matches, but bit 18 differs, so 18 and 24 fail. Lengths 0 and 129 never match.
TEST(AddressOrigin, PrefixMatchesCountsBits) {
  const uint8_t a[16] = {192, 168, 1, 0};
  const uint8_t b[16] = {192, 168, 1, 10};
  const uint8_t c[16] = {192, 168, 0x7F, 10};
  EXPECT_FALSE(PrefixMatches(0, a, b));
  EXPECT_TRUE(PrefixMatches(24, a, b));
  EXPECT_FALSE(PrefixMatches(32, a, b));
  EXPECT_TRUE(PrefixMatches(17, a, c));
  EXPECT_FALSE(PrefixMatches(18, a, c));
  EXPECT_FALSE(PrefixMatches(24, a, c));
  EXPECT_TRUE(PrefixMatches(16, a, c));
  EXPECT_TRUE(PrefixMatches(128, b, b));
  EXPECT_FALSE(PrefixMatches(129, b, b));
}

TEST_F(ScriptedTable, AddressWalkTakesTheFirstMatchingPrefix) {
  const std::vector<AddressEntry> entries = WalkScripted(table, L"{ADAPTER-A}");
  ASSERT_EQ(entries.size(), 4u);
  struct Expected {
    uint8_t family;
    int32_t origin;
    TZelIpAddr prefix;
    int32_t length;
  } expected[] = {
      {AddressEntry::kIpv4, kOriginDhcp, V4(192, 168, 1, 0), 24},
      {AddressEntry::kIpv6, kOriginRouterAdvertisement, V6({0xFD, 0x00, 0x00, 0x01}, 0), 64},
      {AddressEntry::kIpv6, kOriginLinkLocal, TZelIpAddr{}, 0},
      {AddressEntry::kIpv6, kOriginManual, V6({0xFD, 0x00}, 0), 16},
  };
  for (size_t i = 0; i < entries.size(); ++i) {
    EXPECT_EQ(entries[i].family, expected[i].family) << i;
    EXPECT_EQ(entries[i].origin, expected[i].origin) << i;
    EXPECT_TRUE(SameAddress(entries[i].address, kUnicast[i].address)) << i;
    EXPECT_TRUE(SameAddress(entries[i].prefix, expected[i].prefix)) << i;
    EXPECT_EQ(entries[i].prefixLength, expected[i].length) << i;
  }
  std::vector<AddressEntry> first;
  IpHelper::EnumerateAddresses(table, &StopAtFirst, L"{ADAPTER-A}", &first);
  // StopAtFirst returned false, so the walk took only one entry.
  EXPECT_EQ(first.size(), 1u);

  std::vector<TZelIpAddr> servers;
  IpHelper::EnumerateDnsServers(table, &CollectDns, L"{ADAPTER-A}", &servers);
  ASSERT_EQ(servers.size(), 2u);
  EXPECT_TRUE(SameAddress(servers[0], V4(192, 0, 2, 53)));
  EXPECT_TRUE(SameAddress(servers[1], V6({0xFD, 0x00, 0x00, 0x01}, 0x53)));
}

TEST_F(ScriptedTable, WalksNeedTheExactNameAndAnAdapterThatIsUp) {
  // Name matching is case-sensitive, so the lowercase name finds no adapter.
  EXPECT_TRUE(WalkScripted(table, L"{adapter-a}").empty());
  EXPECT_TRUE(WalkScripted(table, L"{ADAPTER-B}").empty());
  const IF_OPER_STATUS statuses[] = {IfOperStatusUp, IfOperStatusDown, IfOperStatusTesting, IfOperStatusUnknown,
                                     IfOperStatusDormant, IfOperStatusNotPresent, IfOperStatusLowerLayerDown};
  for (IF_OPER_STATUS status : statuses) {
    script.operStatus = status;
    // Only the Up and Unknown statuses let the walks report anything; every other status yields
    // nothing from either walk.
    const bool listed = status == IfOperStatusUp || status == IfOperStatusUnknown;
    EXPECT_EQ(WalkScripted(table, L"{ADAPTER-A}").size(), listed ? 4u : 0u) << status;
    std::vector<TZelIpAddr> servers;
    IpHelper::EnumerateDnsServers(table, &CollectDns, L"{ADAPTER-A}", &servers);
    EXPECT_EQ(servers.size(), listed ? 2u : 0u) << status;
  }
  // With GetAdaptersAddresses null, the walk reports nothing.
  table.GetAdaptersAddresses = nullptr;
  script.operStatus = IfOperStatusUp;
  EXPECT_TRUE(WalkScripted(table, L"{ADAPTER-A}").empty());
}

TEST_F(ScriptedTable, ListThatGrowsBetweenCallsIsAskedAgain) {
  script.extraCallsTooSmall = 2;
  EXPECT_EQ(WalkScripted(table, L"{ADAPTER-A}").size(), 4u);
  // Three overflows and then a filled list make four calls, as traced at ScriptedAddresses.
  EXPECT_EQ(script.calls, 4);

  // A list that never stops growing: a bounded number of calls, nothing walked.
  script = Script();
  // With 1000 growths every attempt overflows, so the walk stops after kListCallAttempts calls
  // with no entries.
  script.extraCallsTooSmall = 1000;
  EXPECT_TRUE(WalkScripted(table, L"{ADAPTER-A}").empty());
  EXPECT_EQ(script.calls, kListCallAttempts);
}

namespace {

// Counters that the scripted functions below bump; each test zeroes the one it checks before use.
int adapterInfoCalls = 0;
int releaseCalls = 0;

// Two adapters; the list grows once after the size was asked.
DWORD WINAPI GrowingAdaptersInfo(PIP_ADAPTER_INFO buffer, PULONG size) {
  // needed is one record on the first call and two afterwards, so a walk sizes once, overflows
  // once more and succeeds on the third call.
  ++adapterInfoCalls;
  const ULONG needed = sizeof(IP_ADAPTER_INFO) * (adapterInfoCalls == 1 ? 1 : 2);
  if (buffer == nullptr || *size < needed) {
    *size = needed;
    return ERROR_BUFFER_OVERFLOW;
  }
  std::memset(buffer, 0, needed);
  std::strcpy(buffer[0].AdapterName, "{First}");
  buffer[0].Index = 7;
  // buffer[1].Next stays nullptr from the memset, which ends the list after two adapters.
  buffer[0].Next = &buffer[1];
  std::strcpy(buffer[1].AdapterName, "{Second}");
  buffer[1].Index = 8;
  return NO_ERROR;
}

DWORD WINAPI NoAdaptersInfo(PIP_ADAPTER_INFO, PULONG) { return ERROR_NO_DATA; }

// Only index 8 has an interface row.
DWORD WINAPI RowForEight(PMIB_IFROW row) {
  // Any other index fails, so the adapter sequence drops {First}, which has index 7.
  if (row->dwIndex != 8) return ERROR_INVALID_DATA;
  row->dwOperStatus = 5;
  return NO_ERROR;
}

// Serves as both IpReleaseAddress and IpRenewAddress, counting each call in releaseCalls.
DWORD WINAPI CountedRelease(PIP_ADAPTER_INDEX_MAP) {
  ++releaseCalls;
  return NO_ERROR;
}

}  // namespace

TEST(IpHelperTable, AdapterSequenceGrowsItsBufferAndSkipsAdaptersWithoutARow) {
  IpHelper table;
  table.GetAdaptersInfo = &GrowingAdaptersInfo;
  table.GetIfEntry = &RowForEight;
  adapterInfoCalls = 0;
  std::vector<std::string> names;
  for (const NicEntryInfo& entry : IpHelper::Adapters(table)) {
    names.push_back(entry.adapter->AdapterName);
    EXPECT_EQ(entry.row.dwOperStatus, 5u);
  }
  EXPECT_EQ(names, std::vector<std::string>{"{Second}"});
  // One size query, one overflow after the list grew, and one filled call.
  EXPECT_EQ(adapterInfoCalls, 3);

  table.GetAdaptersInfo = &NoAdaptersInfo;
  EXPECT_EQ(IpHelper::Adapters(table).begin(), IpHelper::Adapters(table).end());
  // Without GetIfEntry the sequence stays empty, even though GetAdaptersInfo lists two adapters.
  table.GetIfEntry = nullptr;
  table.GetAdaptersInfo = &GrowingAdaptersInfo;
  EXPECT_EQ(IpHelper::Adapters(table).begin(), IpHelper::Adapters(table).end());
}

TEST(IpHelperTable, SystemAdaptersAndInterfaces) {
  // Instance hands back the same table on every call.
  IpHelper& shared = IpHelper::Instance();
  EXPECT_EQ(&shared, &IpHelper::Instance());
  ASSERT_NE(shared.GetAdaptersInfo, nullptr);
  ASSERT_NE(shared.GetAdaptersAddresses, nullptr);
  ASSERT_NE(shared.GetNetworkParams, nullptr);

  std::vector<std::pair<std::wstring, int32_t>> adapters;
  for (const NicEntryInfo& entry : IpHelper::Adapters())
    adapters.emplace_back(Kestrel::WinBase::ToWideText(entry.adapter->AdapterName, Kestrel::WinBase::kAnsiCodePage),
                          static_cast<int32_t>(entry.adapter->Index));
  ASSERT_FALSE(adapters.empty()) << "the test host lists no adapters";
  for (const auto& adapter : adapters) {
    // Lower- and uppercase forms give the same index, so FindAdapterIndex ignores ASCII case. An
    // unknown name gives -1, and GetOperStatus gives 0 for it.
    EXPECT_EQ(IpHelper::FindAdapterIndex(adapter.first), adapter.second);
    EXPECT_EQ(IpHelper::FindAdapterIndex(Kestrel::WinBase::ToLowerAscii(adapter.first)), adapter.second);
    EXPECT_EQ(IpHelper::FindAdapterIndex(Kestrel::WinBase::ToUpperAscii(adapter.first)), adapter.second);
  }
  EXPECT_EQ(IpHelper::FindAdapterIndex(L"{no such adapter}"), -1);
  EXPECT_EQ(IpHelper::GetOperStatus(L"{no such adapter}"), 0u);

  int interfaces = 0;
  for (const IP_ADAPTER_INDEX_MAP* entry : IpHelper::Interfaces()) {
    EXPECT_NE(entry->Index, 0u);
    ++interfaces;
  }
  EXPECT_GT(interfaces, 0);

  // Release and renewal reach the system only for an index some interface has.
  IpHelper table;
  table.IpReleaseAddress = &CountedRelease;
  table.IpRenewAddress = &CountedRelease;
  releaseCalls = 0;
  // 100000 is taken as an index that no interface has.
  EXPECT_FALSE(IpHelper::ReleaseAddress(table, 100000));
  EXPECT_FALSE(IpHelper::RenewAddress(table, 100000));
  EXPECT_EQ(releaseCalls, 0);
  bool any = false;
  for (const IP_ADAPTER_INDEX_MAP* entry : IpHelper::Interfaces(table)) {
    EXPECT_TRUE(IpHelper::ReleaseAddress(table, static_cast<int32_t>(entry->Index)));
    any = true;
    // Releases only the first interface, so at most one call is counted.
    break;
  }
  EXPECT_EQ(releaseCalls, any ? 1 : 0);
  // With IpReleaseAddress null, the release fails even for a real adapter index.
  table.IpReleaseAddress = nullptr;
  EXPECT_FALSE(IpHelper::ReleaseAddress(table, adapters.front().second));
}
