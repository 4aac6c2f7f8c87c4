#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "UtilityLibrary/Interface/ZelNetAddr.h"
#include "UtilityLibrary/Nic/IpAddress.h"

namespace Kestrel::Nic {

// Where an address came from, as the adapter interface reports it.
enum AddressOrigin : int32_t {
  kOriginOther = 0,
  kOriginManual = 1,
  kOriginDhcp = 2,
  kOriginWellKnown = 3,
  kOriginRouterAdvertisement = 4,
  kOriginLinkLocal = 5,
};

// One set of an adapter's addresses; one metric byte per gateway.
struct AddressSet {
  std::vector<IpAddress> addresses;
  std::vector<IpAddress> subnetMasks;
  std::vector<IpAddress> gateways;
  std::vector<IpAddress> dnsServers;
  std::vector<IpAddress> dhcpServers;
  std::vector<uint8_t> gatewayMetrics;
};

// An adapter's configured values and those DHCP gave.
struct AddressConfig {
  uint8_t dhcpEnabled = 0;
  std::wstring text;
  AddressSet staticSet;
  AddressSet dhcpSet;
};

// One address of the system's adapter-address list.
struct AddressEntry {
  enum Family : uint8_t { kIpv4 = 0, kIpv6 = 1, kOther = 2 };
  uint8_t family = kOther;
  int32_t origin = kOriginOther;
  TZelIpAddr address = {};
  TZelIpAddr prefix = {};  // all zero when no prefix holds the address
  int32_t prefixLength = 0;
};

}  // namespace Kestrel::Nic
