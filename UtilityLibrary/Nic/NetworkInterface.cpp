/*
 * Answers, for every Windows version, the adapter queries that rest on the derived pure operations
 * or on an IpHelper table. Address and DNS walks load a fresh table through LoadIpHelper, walk it
 * for adapterName_ and drop it on return. GetAddressConfig re-reads the configuration on each call
 * and keeps it in addressConfig_.
 */
#include "UtilityLibrary/Nic/NetworkInterface.h"

namespace Kestrel::Nic {
namespace {

// The first is non-negative, so IsSucceeded also passes it; the second is negative.
constexpr HRESULT kRebootNeeded = static_cast<HRESULT>(0x0004A020);
constexpr HRESULT kRebootNeededError = static_cast<HRESULT>(0x8004A025);

struct Assigned {
  ProtocolKind kind;
  bool found = false;
};

// Kind 0 wants a manual or DHCP IPv4 entry, any other kind a manual or router-advertised IPv6 one;
// each entry overwrites found, and the step answers false only on a match.
bool FindAssigned(const AddressEntry& entry, void* user) {
  auto* wanted = static_cast<Assigned*>(user);
  if (wanted->kind == 0)
    wanted->found = entry.family == AddressEntry::kIpv4 &&
                    (entry.origin == kOriginManual || entry.origin == kOriginDhcp);
  else
    wanted->found = entry.family == AddressEntry::kIpv6 &&
                    (entry.origin == kOriginManual || entry.origin == kOriginRouterAdvertisement);
  return !wanted->found;
}

}  // namespace

// The interface index stays -1 and the adapter name empty here; the device list is held by
// reference and must outlive this object.
NetworkInterface::NetworkInterface(const WinBase::DeviceInfoSet& deviceList, const WinBase::DeviceInfo& device)
    : deviceInstanceId_(device.GetInstanceId()), description_(device.GetDescription()), deviceList_(deviceList) {}

NetworkInterface::~NetworkInterface() = default;

int NetworkInterface::GetInterfaceIndex() const { return interfaceIndex_; }
std::wstring NetworkInterface::GetDescription() const { return description_; }
std::wstring NetworkInterface::GetDeviceInstanceId() const { return deviceInstanceId_; }
const wchar_t* NetworkInterface::PeekDeviceInstanceId() const { return deviceInstanceId_.c_str(); }
bool NetworkInterface::IsSucceeded(HRESULT result) const { return result >= 0; }
bool NetworkInterface::IsRebootRequired(HRESULT result) const {
  return result == kRebootNeeded || result == kRebootNeededError;
}
int NetworkInterface::GetReservedValue() const { return reserved_; }
bool NetworkInterface::IsResolverInstalled() { return false; }
bool NetworkInterface::IsResolverRunning() { return false; }

// Stops at the first failing check; an adapter whose status cannot be queried counts as
// operational.
bool NetworkInterface::IsDhcpReady() {
  if (!IsDeviceWorking()) return false;
  if (!IsProtocolInstalled(0)) return false;
  if (!IsProtocolEnabled(0)) return false;
  if (!IsDhcpEnabled()) return false;
  return !CanQueryOperStatus() || IsOperational();
}

bool NetworkInterface::HasValidDhcpAddress() {
  // Re-read on every call.
  const std::vector<IpAddress>& addresses = GetAddressConfig().dhcpSet.addresses;
  // Empty is invalid; one unusable or link-local address fails the whole set.
  if (addresses.empty()) return false;
  for (const IpAddress& address : addresses)
    if (!address.IsUsable() || address.IsLinkLocal()) return false;
  return true;
}

bool NetworkInterface::IsAddressAssigned(ProtocolKind kind) {
  // Other kinds answer false without loading a table.
  if (kind != 0 && kind != 1) return false;
  const std::unique_ptr<IpHelper> table = LoadIpHelper();
  Assigned wanted{kind};
  IpHelper::EnumerateAddresses(*table, &FindAssigned, adapterName_, &wanted);
  return wanted.found;
}

void NetworkInterface::EnumerateAddressInfo(IpHelper::AddressStep step, void* user) {
  const std::unique_ptr<IpHelper> table = LoadIpHelper();
  IpHelper::EnumerateAddresses(*table, step, adapterName_, user);
}

void NetworkInterface::EnumerateDnsAddress(IpHelper::DnsStep step, void* user) {
  const std::unique_ptr<IpHelper> table = LoadIpHelper();
  IpHelper::EnumerateDnsServers(*table, step, adapterName_, user);
}

const AddressConfig& NetworkInterface::GetAddressConfig() {
  addressConfig_ = ReadAddressConfig();
  return addressConfig_;
}

std::unique_ptr<IpHelper> NetworkInterface::LoadIpHelper() const { return std::make_unique<IpHelper>(); }

}  // namespace Kestrel::Nic
