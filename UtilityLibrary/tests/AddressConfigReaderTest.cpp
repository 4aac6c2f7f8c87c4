// The configured addresses, read from values the test writes under the
// prefix's TCP/IP interface key of a made-up adapter.
#include <gtest/gtest.h>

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

const wchar_t kInterfaces[] = L"HKLM\\SYSTEM\\CurrentControlSet\\Services\\Tcpip\\Parameters\\Interfaces";
const wchar_t kAdapter[] = L"{6B1E07C4-3D2A-4F55-8E61-0C9A7B3D2E10}";

std::vector<std::wstring> Texts(const std::vector<IpAddress>& list) {
  std::vector<std::wstring> texts;
  for (const IpAddress& address : list) texts.push_back(address.IsUsable() ? address.ToString() : L"<invalid>");
  return texts;
}

class AddressConfigReaderTest : public ::testing::Test {
 protected:
  void SetUp() override { Remove(); }
  void TearDown() override { Remove(); }
  static void Remove() { RegistryStorage(kInterfaces, false).DeleteKey(kAdapter, true); }
};

TEST_F(AddressConfigReaderTest, StaticAdapter) {
  {
    RegistryStorage key(std::wstring(kInterfaces) + L"\\" + kAdapter, false);
    key.Write(L"EnableDHCP", StorageData(0u));
    key.Write(L"IPAddress", StorageData(std::vector<std::wstring>{L"10.0.0.5", L"0.0.0.0", L"10.0.0.6"}));
    key.Write(L"SubnetMask", StorageData(std::vector<std::wstring>{L"255.0.0.0", L"255.255.0.0"}));
    key.Write(L"NameServer", StorageData(std::wstring(L"192.0.2.53,bogus,192.0.2.54")));
    key.Write(L"DefaultGateway", StorageData(std::vector<std::wstring>{L"10.0.0.1", L"10.0.0.2"}));
    key.Write(L"DefaultGatewayMetric", StorageData(std::vector<std::wstring>{L"300", L"x", L"2"}));
    key.Write(L"DhcpIPAddress", StorageData(std::wstring(L"169.254.3.4")));
    key.Write(L"DhcpSubnetMask", StorageData(std::wstring(L"255.255.0.0")));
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
  EXPECT_TRUE(config.staticSet.dhcpServers.empty());
  EXPECT_EQ(Texts(config.dhcpSet.addresses), std::vector<std::wstring>{L"169.254.3.4"});
  EXPECT_EQ(Texts(config.dhcpSet.subnetMasks), std::vector<std::wstring>{L"255.255.0.0"});
  EXPECT_EQ(Texts(config.dhcpSet.dnsServers), (std::vector<std::wstring>{L"192.0.2.1", L"192.0.2.2"}));
  EXPECT_EQ(Texts(config.dhcpSet.gateways), std::vector<std::wstring>{L"192.0.2.254"});
}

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
  EXPECT_TRUE(config.staticSet.gatewayMetrics.empty());
  EXPECT_TRUE(config.dhcpSet.addresses.empty());
}

TEST_F(AddressConfigReaderTest, MissingKeyOrDhcpFlagOfAnotherType) {
  const AddressConfig missing = ReadAddressConfigOf(kAdapter);
  EXPECT_EQ(missing.dhcpEnabled, 0);
  EXPECT_TRUE(missing.staticSet.addresses.empty());
  EXPECT_TRUE(missing.staticSet.dnsServers.empty());
  {
    RegistryStorage key(std::wstring(kInterfaces) + L"\\" + kAdapter, false);
    key.Write(L"EnableDHCP", StorageData(std::wstring(L"1")));
    key.Write(L"IPAddress", StorageData(std::vector<std::wstring>{L"10.0.0.5"}));
  }
  const AddressConfig textFlag = ReadAddressConfigOf(kAdapter);
  EXPECT_EQ(textFlag.dhcpEnabled, 0);
  EXPECT_EQ(Texts(textFlag.staticSet.addresses), std::vector<std::wstring>{L"10.0.0.5"});
}

}  // namespace
