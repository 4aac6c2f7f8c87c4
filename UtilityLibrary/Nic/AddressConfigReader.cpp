#include "UtilityLibrary/Nic/AddressConfigReader.h"

#include <vector>

#include "UtilityLibrary/WinBase/IO/StorageData.h"
#include "UtilityLibrary/WinBase/RegistryStorage.h"
#include "UtilityLibrary/WinBase/StringUtility.h"

namespace Kestrel::Nic {
namespace {

using WinBase::IO::StorageData;

const wchar_t kInterfacesKey[] = L"HKLM\\SYSTEM\\CurrentControlSet\\Services\\Tcpip\\Parameters\\Interfaces\\";

// A value of the given type, or nothing (an empty binary value) for a
// missing value or one of another type.
StorageData ReadTyped(WinBase::RegistryStorage& key, const wchar_t* name, int32_t type) {
  // The empty binary value doubles as the "absent" answer, so each caller tests GetType again
  // before converting.
  const StorageData nothing(std::vector<uint8_t>{});
  StorageData value = key.Read(name, nothing);
  return value.GetType() == type ? value : nothing;
}

// "0.0.0.0" stands for no address; other texts are appended parsed, valid or not.
void Append(std::vector<IpAddress>& list, const std::wstring& text) {
  if (text == L"0.0.0.0") return;
  list.push_back(IpAddress::Parse(text));
}

void AppendEach(std::vector<IpAddress>& list, const std::vector<std::wstring>& texts) {
  for (const std::wstring& text : texts) Append(list, text);
}

std::vector<std::wstring> MultiString(WinBase::RegistryStorage& key, const wchar_t* name) {
  const StorageData value = ReadTyped(key, name, StorageData::kMultiString);
  return value.GetType() == StorageData::kMultiString ? value.AsMultiString() : std::vector<std::wstring>();
}

// The text's pieces between the separators; nothing for a missing value.
std::vector<std::wstring> TextPieces(WinBase::RegistryStorage& key, const wchar_t* name, const wchar_t* separator) {
  const StorageData value = ReadTyped(key, name, StorageData::kWString);
  // Missing or non-string values give no pieces; the separator differs per value: "," for
  // NameServer and " " for DhcpNameServer.
  if (value.GetType() != StorageData::kWString) return {};
  return WinBase::SplitText(value.AsWString(), separator);
}

}  // namespace

AddressConfig ReadAddressConfigOf(const std::wstring& adapterName) {
  AddressConfig config;
  WinBase::RegistryStorage key(kInterfacesKey + adapterName, true);
  if (!key.IsOpen()) return config;

  const StorageData dhcp = ReadTyped(key, L"EnableDHCP", StorageData::kUInt32);
  // Only a 32-bit number exactly 1 counts as enabled; 0, 2 or a text value all give 0.
  config.dhcpEnabled = dhcp.GetType() == StorageData::kUInt32 && dhcp.AsUInt32() == 1 ? 1 : 0;

  AddressSet& configured = config.staticSet;
  // Static addresses and masks are read only when DHCP is off; DNS servers, gateways and metrics
  // below are read in both cases.
  if (config.dhcpEnabled == 0) {
    AppendEach(configured.addresses, MultiString(key, L"IPAddress"));
    AppendEach(configured.subnetMasks, MultiString(key, L"SubnetMask"));
  }
  AppendEach(configured.dnsServers, TextPieces(key, L"NameServer", L","));
  AppendEach(configured.gateways, MultiString(key, L"DefaultGateway"));
  // Texts that do not parse are skipped, so the metric list can be shorter than the gateway list,
  // and positions then need not match.
  for (const std::wstring& text : MultiString(key, L"DefaultGatewayMetric")) {
    uint32_t metric = 0;
    // One byte per gateway: a metric of 300 keeps its low eight bits.
    if (WinBase::ParseUnsigned(text, metric)) configured.gatewayMetrics.push_back(static_cast<uint8_t>(metric));
  }

  AddressSet& leased = config.dhcpSet;
  const StorageData address = ReadTyped(key, L"DhcpIPAddress", StorageData::kWString);
  // The lease address and mask are single strings, each adding at most one entry.
  if (address.GetType() == StorageData::kWString) Append(leased.addresses, address.AsWString());
  const StorageData mask = ReadTyped(key, L"DhcpSubnetMask", StorageData::kWString);
  if (mask.GetType() == StorageData::kWString) Append(leased.subnetMasks, mask.AsWString());
  AppendEach(leased.dnsServers, TextPieces(key, L"DhcpNameServer", L" "));
  AppendEach(leased.gateways, MultiString(key, L"DhcpDefaultGateway"));
  return config;
}

AddressSet ReadAdapterAddressesOf(const IpHelper& table, const std::wstring& description) {
  AddressSet set;
  for (const NicEntryInfo& entry : IpHelper::Adapters(table)) {
    const std::wstring listed = WinBase::ToWideText(entry.adapter->Description, WinBase::kAnsiCodePage);
    if (!WinBase::EqualsIgnoreAsciiCase(listed, description)) continue;
    // The list heads are embedded in the adapter record, so the loop runs at least once, and an
    // empty first entry adds an invalid address and mask. Addresses and masks are pushed in pairs,
    // which keeps the two lists the same length.
    for (const IP_ADDR_STRING* item = &entry.adapter->IpAddressList; item != nullptr; item = item->Next) {
      set.addresses.push_back(IpAddress::Parse(WinBase::ToWideText(item->IpAddress.String, WinBase::kAnsiCodePage)));
      set.subnetMasks.push_back(IpAddress::Parse(WinBase::ToWideText(item->IpMask.String, WinBase::kAnsiCodePage)));
    }
    for (const IP_ADDR_STRING* item = &entry.adapter->GatewayList; item != nullptr; item = item->Next)
      set.gateways.push_back(IpAddress::Parse(WinBase::ToWideText(item->IpAddress.String, WinBase::kAnsiCodePage)));
    // Only the first matching adapter is read.
    break;
  }
  return set;
}

}  // namespace Kestrel::Nic
