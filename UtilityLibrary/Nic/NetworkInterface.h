/*
 * Declares the adapter interface each Windows version implements: device data, protocol install
 * and enable, address, DNS and gateway setting, DHCP release and renew, and status queries. Most
 * operations are pure virtual; the base keeps the instance id, description, index, adapter name,
 * last address configuration and a reference to the device list.
 */
#pragma once
#include <winsock2.h>
#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "UtilityLibrary/Nic/AddressRecords.h"
#include "UtilityLibrary/Nic/IpAddress.h"
#include "UtilityLibrary/Nic/IpHelper.h"
#include "UtilityLibrary/WinBase/DeviceInfoSet.h"

namespace Kestrel::Nic {

// Protocol kinds: 0 IPv4, 1 IPv6.
using ProtocolKind = int32_t;

// One network adapter. The per-version implementations carry out the pure
// operations; the base answers what is the same on every version.
// Adapter objects are destroyed through this base, hence the virtual
// destructor.
class NetworkInterface {
 public:
  // Throws the Win32Exception of a description that cannot be read.
  NetworkInterface(const WinBase::DeviceInfoSet& deviceList, const WinBase::DeviceInfo& device);
  virtual ~NetworkInterface();
  NetworkInterface(const NetworkInterface&) = delete;
  NetworkInterface& operator=(const NetworkInterface&) = delete;

  virtual int GetInterfaceIndex() const;
  virtual std::wstring GetDescription() const;
  virtual std::wstring GetDeviceInstanceId() const;
  virtual const wchar_t* PeekDeviceInstanceId() const;
  virtual bool IsDeviceWorking() = 0;
  virtual bool SetInterfaceEnabled(bool enable) = 0;
  virtual bool IsPlatformCapable() = 0;
  virtual bool IsWireless() = 0;
  virtual bool IsProtocolUsable(ProtocolKind kind) = 0;
  virtual bool IsProtocolInstalled(ProtocolKind kind) = 0;
  virtual bool IsSucceeded(HRESULT result) const;
  virtual bool IsRebootRequired(HRESULT result) const;
  // An HRESULT, so callers can tell a reboot request through IsRebootRequired as well as success
  // through IsSucceeded.
  virtual HRESULT InstallProtocol(bool install, ProtocolKind kind) = 0;
  virtual bool IsProtocolEnabled(ProtocolKind kind) = 0;
  virtual bool EnableProtocol(bool enable, ProtocolKind kind) = 0;
  virtual bool SetDhcpAddress() = 0;
  virtual bool IsDhcpEnabled() = 0;
  virtual bool SetStaticAddress(const IpAddress& address, const IpAddress& mask) = 0;
  virtual bool SetStaticAddresses(const std::vector<IpAddress>& addresses, const std::vector<IpAddress>& masks) = 0;
  virtual bool AddIpAddress(const IpAddress& address, const IpAddress& mask, bool activeOnly) = 0;
  virtual bool DeleteIpAddress(const IpAddress& address) = 0;
  virtual bool AddDnsAddress(const IpAddress& server) = 0;
  virtual bool DeleteDnsAddress(const IpAddress& server) = 0;
  virtual bool SetDnsAddresses(const std::vector<IpAddress>& servers) = 0;
  virtual bool SetGateways(const std::vector<IpAddress>& gateways, const std::vector<uint32_t>& metrics) = 0;
  virtual bool ReleaseAddress() = 0;
  virtual bool RenewAddress() = 0;
  virtual bool CanQueryOperStatus() = 0;
  virtual bool IsOperational() = 0;
  virtual bool GetWriteLockHolder(std::wstring& holder) = 0;
  virtual AddressConfig ReadAddressConfig() = 0;
  virtual int GetReservedValue() const;
  // True only when the device works, IPv4 is installed, enabled and on DHCP, and the adapter is
  // operational or cannot say.
  virtual bool IsDhcpReady();
  virtual bool HasValidDhcpAddress();
  // 0 IPv4, 1 IPv6; any other kind answers false.
  virtual bool IsAddressAssigned(ProtocolKind kind);
  virtual bool IsResolverInstalled();
  virtual bool IsResolverRunning();
  virtual void EnumerateAddressInfo(IpHelper::AddressStep step, void* user);
  virtual void EnumerateDnsAddress(IpHelper::DnsStep step, void* user);

  // Reads the address configuration and keeps it.
  const AddressConfig& GetAddressConfig();

  // Empty unless a derived class sets it; the address and DNS walks select by it.
  const std::wstring& AdapterName() const { return adapterName_; }

 protected:
  // A private table for one call; throws Win32Exception "LoadLibrary".
  virtual std::unique_ptr<IpHelper> LoadIpHelper() const;

  int32_t reserved_ = 0;
  // -1 unless a derived class sets it.
  int32_t interfaceIndex_ = -1;
  std::wstring deviceInstanceId_;
  std::wstring description_;
  std::wstring adapterName_;
  // Last result of GetAddressConfig; default until its first call.
  AddressConfig addressConfig_;
  // For adapters made by NicManager this is the manager's own member, which Update reassigns in
  // place, so adapters see the new list.
  const WinBase::DeviceInfoSet& deviceList_;
};

}  // namespace Kestrel::Nic
