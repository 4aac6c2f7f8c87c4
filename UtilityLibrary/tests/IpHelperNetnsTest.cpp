// Runs in a network namespace set up by run-in-address-netns.sh.
#include <gtest/gtest.h>

#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>
#include <iphlpapi.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "UtilityLibrary/Net/IpAddressText.h"
#include "UtilityLibrary/Nic/IpHelper.h"
#include "UtilityLibrary/WinBase/StringUtility.h"

using namespace Kestrel::Nic;
using Kestrel::WinBase::kAnsiCodePage;
using Kestrel::WinBase::ToWideText;

namespace {

// The IP Helper adapter name of the interface the script named.
std::wstring AdapterNameOf(const char* variable) {
  // The variable holds the interface's friendly name; an unset variable gives an empty name, which
  // the tests' ASSERT rejects.
  const char* friendly = std::getenv(variable);
  if (friendly == nullptr) return std::wstring();
  const std::wstring wanted = ToWideText(friendly, kAnsiCodePage);
  ULONG size = 0;
  // This first call passes no buffer and only reports in size how many bytes the list needs.
  GetAdaptersAddresses(AF_UNSPEC, GAA_FLAG_SKIP_DNS_SERVER, nullptr, nullptr, &size);
  // Holding the list in uint64_t elements keeps it 8-byte aligned, and the extra element keeps the
  // buffer non-empty when size is 0.
  std::vector<uint64_t> buffer(size / sizeof(uint64_t) + 1);
  auto* list = reinterpret_cast<PIP_ADAPTER_ADDRESSES>(buffer.data());
  if (GetAdaptersAddresses(AF_UNSPEC, GAA_FLAG_SKIP_DNS_SERVER, nullptr, list, &size) != NO_ERROR) return {};
  // The friendly name must match exactly, and the adapter's AdapterName is returned because that
  // is the name IpHelper's walks take.
  for (auto* adapter = list; adapter != nullptr; adapter = adapter->Next)
    if (wanted == adapter->FriendlyName) return ToWideText(adapter->AdapterName, kAnsiCodePage);
  return std::wstring();
}

// One walked address turned into text; prefix stays empty when the entry carried a prefix of type
// 0.
struct Seen {
  std::wstring address;
  uint8_t family;
  int32_t origin;
  std::wstring prefix;
  int32_t prefixLength;
};

// Returning true lets the walk go on to the next entry.
bool Collect(const AddressEntry& entry, void* user) {
  static_cast<std::vector<Seen>*>(user)->push_back(
      {Kestrel::Net::FormatIpAddressText(entry.address), entry.family, entry.origin,
       entry.prefix.type == 0 ? L"" : Kestrel::Net::FormatIpAddressText(entry.prefix), entry.prefixLength});
  return true;
}

bool CollectDns(const TZelIpAddr& server, void* user) {
  static_cast<std::vector<std::wstring>*>(user)->push_back(Kestrel::Net::FormatIpAddressText(server));
  return true;
}

// A linear search by formatted text that returns nullptr when the address was not walked.
const Seen* Find(const std::vector<Seen>& seen, const std::wstring& address) {
  for (const Seen& entry : seen)
    if (entry.address == address) return &entry;
  return nullptr;
}

}  // namespace

TEST(AddressWalkInNamespace, ReportsEveryAddressOfTheInterfaceThatIsUp) {
  const std::wstring name = AdapterNameOf("KESTREL_TEST_UP_IF");
  ASSERT_FALSE(name.empty());
  IpHelper table;
  std::vector<Seen> seen;
  // A default IpHelper reads the system's adapter list, so the addresses set up on the interface
  // are what gets walked.
  IpHelper::EnumerateAddresses(table, &Collect, name, &seen);

  struct Expected {
    const wchar_t* address;
    uint8_t family;
    const wchar_t* prefix;
    int32_t prefixLength;
  } expected[] = {
      {L"FD00:0001:0000:0000:0000:0000:0000:0010", AddressEntry::kIpv6, L"", 0},
      {L"FD00:0001:0000:0000:0000:0000:0000:0020", AddressEntry::kIpv6, L"", 0},
      {L"FD00:0002:0000:0000:0000:0000:0000:0005", AddressEntry::kIpv6, L"", 0},
      {L"192.0.2.10", AddressEntry::kIpv4, L"192.0.2.0", 24},
      {L"198.51.100.7", AddressEntry::kIpv4, L"198.51.100.0", 28},
  };
  for (const Expected& e : expected) {
    const Seen* entry = Find(seen, e.address);
    ASSERT_NE(entry, nullptr) << e.address;
    EXPECT_EQ(entry->family, e.family) << e.address;
    // Wine 8 lists on-link prefixes for IPv4 only, so IPv6 addresses carry
    // none; the prefix choice for IPv6 is covered by the scripted list.
    EXPECT_EQ(entry->prefix, e.prefix) << e.address;
    EXPECT_EQ(entry->prefixLength, e.prefixLength) << e.address;
    // Wine reports DHCP prefix and suffix origins for every address: DHCP
    // for IPv4, other for IPv6.
    EXPECT_EQ(entry->origin, e.family == AddressEntry::kIpv4 ? kOriginDhcp : kOriginOther) << e.address;
  }
  // The link-local address the kernel made is listed as well.
  bool linkLocal = false;
  // Formatted IPv6 text is uppercase with full groups, so an fe80 address starts with "FE80".
  for (const Seen& entry : seen) linkLocal = linkLocal || entry.address.compare(0, 4, L"FE80") == 0;
  EXPECT_TRUE(linkLocal);

  std::vector<std::wstring> servers;
  IpHelper::EnumerateDnsServers(table, &CollectDns, name, &servers);
  // Only requires the scripted server to be among those listed; other servers may also appear.
  EXPECT_NE(std::find(servers.begin(), servers.end(), L"192.0.2.53"), servers.end());

  // A positive index shows that the name resolved to a real adapter.
  const int32_t index = IpHelper::FindAdapterIndex(name);
  EXPECT_GT(index, 0);
  EXPECT_EQ(IpHelper::GetOperStatus(name), 5u);  // operational
}

TEST(AddressWalkInNamespace, InterfaceThatIsDownReportsNothing) {
  const std::wstring name = AdapterNameOf("KESTREL_TEST_DOWN_IF");
  ASSERT_FALSE(name.empty());
  IpHelper table;
  std::vector<Seen> seen;
  IpHelper::EnumerateAddresses(table, &Collect, name, &seen);
  // An interface that is down yields neither addresses nor DNS servers, even though its name
  // resolves.
  EXPECT_TRUE(seen.empty());
  std::vector<std::wstring> servers;
  IpHelper::EnumerateDnsServers(table, &CollectDns, name, &servers);
  EXPECT_TRUE(servers.empty());
}
