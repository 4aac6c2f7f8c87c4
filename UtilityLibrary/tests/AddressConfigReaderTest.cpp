// The configured addresses, read from values the test writes under the
// prefix's TCP/IP interface key of a made-up adapter.
#include <gtest/gtest.h>

#include <cstring>

#include <string>
#include <vector>

#include "UtilityLibrary/Nic/AddressConfigReader.h"
#include "UtilityLibrary/WinBase/IO/StorageData.h"
#include "UtilityLibrary/WinBase/RegistryStorage.h"

using Kestrel::Nic::AddressConfig;
using Kestrel::Nic::IpAddress;
using Kestrel::Nic::ReadAddressConfigOf;
using Kestrel::WinBase::RegistryStorage;
using Kestrel::WinBase::IO::StorageData;

namespace {

// The per-adapter TCP/IP keys. The tests build a subkey named kAdapter under this key.
const wchar_t kInterfaces[] = L"HKLM\\SYSTEM\\CurrentControlSet\\Services\\Tcpip\\Parameters\\Interfaces";
// Made-up adapter key. SetUp and TearDown delete it, so each test starts from a missing key.
const wchar_t kAdapter[] = L"{6B1E07C4-3D2A-4F55-8E61-0C9A7B3D2E10}";

// Turns addresses into text for comparison. Unusable entries become <invalid>, which shows where
// the reader kept a placeholder instead of dropping the entry.
std::vector<std::wstring> Texts(const std::vector<IpAddress>& list) {
  std::vector<std::wstring> texts;
  for (const IpAddress& address : list) texts.push_back(address.IsUsable() ? address.ToString() : L"<invalid>");
  return texts;
}

// Each test writes its own values into a fresh adapter key and removes it afterwards, so no values
// carry over between tests.
class AddressConfigReaderTest : public ::testing::Test {
 protected:
  void SetUp() override { Remove(); }
  void TearDown() override { Remove(); }
  static void Remove() { RegistryStorage(kInterfaces, false).DeleteKey(kAdapter, true); }
};

TEST_F(AddressConfigReaderTest, StaticAdapter) {
  {
    RegistryStorage key(std::wstring(kInterfaces) + L"\\" + kAdapter, false);
    // EnableDHCP 0 as a number marks the adapter static, so IPAddress and SubnetMask are reported.
    key.Write(L"EnableDHCP", StorageData(0u));
    key.Write(L"IPAddress", StorageData(std::vector<std::wstring>{L"10.0.0.5", L"0.0.0.0", L"10.0.0.6"}));
    key.Write(L"SubnetMask", StorageData(std::vector<std::wstring>{L"255.0.0.0", L"255.255.0.0"}));
    // Comma-separated. The unparsable "bogus" stays in the list as an invalid entry rather than
    // being removed.
    key.Write(L"NameServer", StorageData(std::wstring(L"192.0.2.53,bogus,192.0.2.54")));
    key.Write(L"DefaultGateway", StorageData(std::vector<std::wstring>{L"10.0.0.1", L"10.0.0.2"}));
    // Worked through to the expectation below: "300" gives 44 (300 - 256), "x" is dropped and "2"
    // gives 2, so the result is {44, 2}.
    key.Write(L"DefaultGatewayMetric", StorageData(std::vector<std::wstring>{L"300", L"x", L"2"}));
    key.Write(L"DhcpIPAddress", StorageData(std::wstring(L"169.254.3.4")));
    key.Write(L"DhcpSubnetMask", StorageData(std::wstring(L"255.255.0.0")));
    // Blank-separated this time, and it still splits into two servers.
    key.Write(L"DhcpNameServer", StorageData(std::wstring(L"192.0.2.1 192.0.2.2")));
    key.Write(L"DhcpDefaultGateway", StorageData(std::vector<std::wstring>{L"0.0.0.0", L"192.0.2.254"}));
  }
  const AddressConfig config = ReadAddressConfigOf(kAdapter);
  EXPECT_EQ(config.dhcpEnabled, 0);
  EXPECT_EQ(Texts(config.staticSet.addresses), (std::vector<std::wstring>{L"10.0.0.5", L"10.0.0.6"}));
  EXPECT_EQ(Texts(config.staticSet.subnetMasks), (std::vector<std::wstring>{L"255.0.0.0", L"255.255.0.0"}));
  EXPECT_EQ(Texts(config.staticSet.dnsServers),
            (std::vector<std::wstring>{L"192.0.2.53", L"<invalid>", L"192.0.2.54"}));
  EXPECT_EQ(Texts(config.staticSet.gateways), (std::vector<std::wstring>{L"10.0.0.1", L"10.0.0.2"}));
  EXPECT_EQ(config.staticSet.gatewayMetrics, (std::vector<uint8_t>{44, 2}));
  // No value for DHCP servers was written, so the static set has none.
  EXPECT_TRUE(config.staticSet.dhcpServers.empty());
  EXPECT_EQ(Texts(config.dhcpSet.addresses), std::vector<std::wstring>{L"169.254.3.4"});
  EXPECT_EQ(Texts(config.dhcpSet.subnetMasks), std::vector<std::wstring>{L"255.255.0.0"});
  EXPECT_EQ(Texts(config.dhcpSet.dnsServers), (std::vector<std::wstring>{L"192.0.2.1", L"192.0.2.2"}));
  EXPECT_EQ(Texts(config.dhcpSet.gateways), std::vector<std::wstring>{L"192.0.2.254"});
}

// With EnableDHCP 1, the written static addresses and masks are not reported. DNS servers and
// gateways still are.
TEST_F(AddressConfigReaderTest, DhcpAdapterKeepsNoStaticAddresses) {
  {
    RegistryStorage key(std::wstring(kInterfaces) + L"\\" + kAdapter, false);
    key.Write(L"EnableDHCP", StorageData(1u));
    key.Write(L"IPAddress", StorageData(std::vector<std::wstring>{L"10.0.0.5"}));
    key.Write(L"SubnetMask", StorageData(std::vector<std::wstring>{L"255.0.0.0"}));
    key.Write(L"NameServer", StorageData(std::wstring(L"192.0.2.53")));
    key.Write(L"DefaultGateway", StorageData(std::vector<std::wstring>{L"10.0.0.1"}));
    // Values of another type than expected are ignored.
    key.Write(L"DhcpIPAddress", StorageData(std::vector<std::wstring>{L"10.9.9.9"}));
    key.Write(L"DefaultGatewayMetric", StorageData(std::wstring(L"5")));
  }
  const AddressConfig config = ReadAddressConfigOf(kAdapter);
  EXPECT_EQ(config.dhcpEnabled, 1);
  EXPECT_TRUE(config.staticSet.addresses.empty());
  EXPECT_TRUE(config.staticSet.subnetMasks.empty());
  EXPECT_EQ(Texts(config.staticSet.dnsServers), std::vector<std::wstring>{L"192.0.2.53"});
  EXPECT_EQ(Texts(config.staticSet.gateways), std::vector<std::wstring>{L"10.0.0.1"});
  // Empty because the metric was written as one string, not a list.
  EXPECT_TRUE(config.staticSet.gatewayMetrics.empty());
  // Empty because DhcpIPAddress was written as a list.
  EXPECT_TRUE(config.dhcpSet.addresses.empty());
}

TEST_F(AddressConfigReaderTest, MissingKeyOrDhcpFlagOfAnotherType) {
  // With no key at all, every list is empty and dhcpEnabled is 0.
  const AddressConfig missing = ReadAddressConfigOf(kAdapter);
  EXPECT_EQ(missing.dhcpEnabled, 0);
  EXPECT_TRUE(missing.staticSet.addresses.empty());
  EXPECT_TRUE(missing.staticSet.dnsServers.empty());
  {
    RegistryStorage key(std::wstring(kInterfaces) + L"\\" + kAdapter, false);
    // The flag written as the text "1" reads as 0, so IPAddress is reported as it would be for a
    // static adapter.
    key.Write(L"EnableDHCP", StorageData(std::wstring(L"1")));
    key.Write(L"IPAddress", StorageData(std::vector<std::wstring>{L"10.0.0.5"}));
  }
  const AddressConfig textFlag = ReadAddressConfigOf(kAdapter);
  EXPECT_EQ(textFlag.dhcpEnabled, 0);
  EXPECT_EQ(Texts(textFlag.staticSet.addresses), std::vector<std::wstring>{L"10.0.0.5"});
}

// Two adapters; the second matches and carries two addresses and a gateway.
DWORD WINAPI TwoAdapters(PIP_ADAPTER_INFO buffer, PULONG size) {
  // Two adapter records followed by one extra IP_ADDR_STRING, all inside the caller's buffer. A
  // null or short buffer gets the needed size back with ERROR_BUFFER_OVERFLOW, so the caller must
  // ask twice.
  const ULONG needed = sizeof(IP_ADAPTER_INFO) * 2 + sizeof(IP_ADDR_STRING);
  if (buffer == nullptr || *size < needed) {
    *size = needed;
    return ERROR_BUFFER_OVERFLOW;
  }
  // Zeroing leaves every unset string empty and every unset Next pointer null, which ends each
  // list.
  std::memset(buffer, 0, needed);
  // The extra entry lies right after the two records in the same buffer, so it stays valid while
  // the reader walks the chain.
  auto* extra = reinterpret_cast<IP_ADDR_STRING*>(&buffer[2]);
  std::strcpy(buffer[0].Description, "Other Adapter");
  std::strcpy(buffer[0].IpAddressList.IpAddress.String, "10.9.9.9");
  buffer[0].Index = 1;
  buffer[0].Next = &buffer[1];
  std::strcpy(buffer[1].Description, "Test Ethernet ADAPTER");
  buffer[1].Index = 2;
  std::strcpy(buffer[1].IpAddressList.IpAddress.String, "192.168.5.10");
  std::strcpy(buffer[1].IpAddressList.IpMask.String, "255.255.255.0");
  buffer[1].IpAddressList.Next = extra;
  std::strcpy(extra->IpAddress.String, "192.168.6.10");
  std::strcpy(extra->IpMask.String, "255.255.0.0");
  std::strcpy(buffer[1].GatewayList.IpAddress.String, "192.168.5.1");
  return NO_ERROR;
}

// Answers NO_ERROR for every row and leaves the row untouched.
DWORD WINAPI EveryRow(PMIB_IFROW) { return NO_ERROR; }

TEST(AdapterAddressRead, FirstAdapterWithTheDescription) {
  Kestrel::Nic::IpHelper table;
  table.GetAdaptersInfo = &TwoAdapters;
  table.GetIfEntry = &EveryRow;
  // The description is matched without regard to case: the lower-case text finds "Test Ethernet
  // ADAPTER".
  const Kestrel::Nic::AddressSet set = Kestrel::Nic::ReadAdapterAddressesOf(table, L"test ethernet adapter");
  EXPECT_EQ(Texts(set.addresses), (std::vector<std::wstring>{L"192.168.5.10", L"192.168.6.10"}));
  EXPECT_EQ(Texts(set.subnetMasks), (std::vector<std::wstring>{L"255.255.255.0", L"255.255.0.0"}));
  EXPECT_EQ(Texts(set.gateways), std::vector<std::wstring>{L"192.168.5.1"});
  EXPECT_TRUE(set.dnsServers.empty());
  EXPECT_TRUE(set.gatewayMetrics.empty());

  // A prefix of the description does not match; the whole text must be equal.
  const Kestrel::Nic::AddressSet none = Kestrel::Nic::ReadAdapterAddressesOf(table, L"Test Ethernet");
  EXPECT_TRUE(none.addresses.empty());
  EXPECT_TRUE(none.gateways.empty());
}

}  // namespace
