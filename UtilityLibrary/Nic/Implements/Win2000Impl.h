#pragma once
#include <cstdint>
#include <string>

#include "UtilityLibrary/Nic/NetworkInterface.h"
#include "UtilityLibrary/Nic/AddressCommands.h"
#include "UtilityLibrary/Nic/NetCfg.h"

namespace Kestrel::Nic::Implements {

// The common root of the version classes; never made on its own.
class Win9xImpl : public NetworkInterface {
 public:
  using NetworkInterface::NetworkInterface;
};

// An adapter on Windows 2000. The XP and Vista classes are built the same
// way and differ only in the operations they override.
class Win2000Impl : public Win9xImpl {
 public:
  // Finds the adapter's component and its IP Helper index.
  Win2000Impl(const WinBase::DeviceInfoSet& deviceList, const WinBase::DeviceInfo& device);
  ~Win2000Impl() override;

  // Throws the Win32Exception of a failed device status query.
  bool IsDeviceWorking() override;
  bool SetInterfaceEnabled(bool enable) override;
  bool IsPlatformCapable() override;
  bool IsWireless() override;
  bool IsProtocolUsable(ProtocolKind kind) override;
  bool IsProtocolInstalled(ProtocolKind kind) override;
  // Windows 2000 knows only the IPv4 component: IPv6 is refused with
  // E_NOTIMPL before anything is opened.
  HRESULT InstallProtocol(bool install, ProtocolKind kind) override;
  bool IsProtocolEnabled(ProtocolKind kind) override;
  bool EnableProtocol(bool enable, ProtocolKind kind) override;
  bool SetDhcpAddress() override;
  bool IsDhcpEnabled() override;
  bool SetStaticAddress(const IpAddress& address, const IpAddress& mask) override;
  bool SetStaticAddresses(const std::vector<IpAddress>& addresses, const std::vector<IpAddress>& masks) override;
  bool AddIpAddress(const IpAddress& address, const IpAddress& mask, bool activeOnly) override;
  bool DeleteIpAddress(const IpAddress& address) override;
  bool AddDnsAddress(const IpAddress& server) override;
  bool DeleteDnsAddress(const IpAddress& server) override;
  bool SetDnsAddresses(const std::vector<IpAddress>& servers) override;
  bool SetGateways(const std::vector<IpAddress>& gateways, const std::vector<uint32_t>& metrics) override;
  bool ReleaseAddress() override;
  bool RenewAddress() override;
  bool CanQueryOperStatus() override;
  bool IsOperational() override;
  bool GetWriteLockHolder(std::wstring& holder) override;
  AddressConfig ReadAddressConfig() override;
  // Ethernet below the IPv4 transport, on registries that keep devices
  // under HKLM\Enum; with the socket check, also whether a TCP socket opens.
  virtual bool IsRealEthernet(bool socketCheck);
  virtual AddressSet ReadAdapterAddresses(const std::wstring& description);

 protected:
  // The adapter component of this device: physical, and the bind name or
  // the PnP device node id is this adapter's.
  bool IsThisAdapter(const NetCfgComponent& component) const;
  static bool IsProtocolBoundOnAdapter(const NetCfgComponent& component, ProtocolKind kind);
  static bool SetProtocolBoundOnAdapter(const NetCfgComponent& component, bool bind, ProtocolKind kind);
  // Installs or removes one protocol component under the write lock.
  static HRESULT ChangeComponent(bool install, const std::wstring& componentId);
  AddressCommands Commands() const { return AddressCommands(adapterName_); }
};

// Component id and bind name of a protocol kind (0 IPv4, 1 IPv6).
const wchar_t* ProtocolComponentId(ProtocolKind kind);
const wchar_t* ProtocolBindName(ProtocolKind kind);

// The number value "MediaSubType" of the adapter's connection key; 0 when
// the key or value is missing or not a number.
uint32_t GetMediaSubType(const std::wstring& adapterName);

}  // namespace Kestrel::Nic::Implements
