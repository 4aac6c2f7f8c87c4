#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "UtilityLibrary/Nic/IpAddress.h"

namespace Kestrel::Nic {

// The address, DNS server, gateway and interface switch changes of one
// adapter, each made by netsh runs. An operation is true only when every run
// it made ended with exit code 0; list operations stop at the first failure
// and keep what already ran. A name that cannot be quoted safely, or that
// does not pass unchanged through the ANSI code page, fails the operation
// before anything runs.
class AddressCommands {
 public:
  // The adapter name is the braced GUID text of the adapter.
  explicit AddressCommands(std::wstring adapterName);
  virtual ~AddressCommands();

  // The adapter's connection name from the network class key; empty when the
  // key or the value is missing or the value is not text.
  static std::wstring GetConnectionName(const std::wstring& adapterName);

  // The DHCP command alone, for the adapter name.
  virtual bool SetDhcpAddress();
  bool SetInterfaceEnabled(bool enable);
  // The DHCP command, then the interface off and on again, each only after
  // the one before succeeded. Switching on is tried again a few times when
  // it fails, so that the adapter is not left off.
  bool SetDhcpAddressAndRestartInterface();
  // Further attempts at switching the interface on, and the pause before each.
  static constexpr int kSwitchOnRetries = 3;
  static constexpr unsigned long kSwitchOnPauseMs = 500;
  bool SetStaticAddress(const IpAddress& address, const IpAddress& mask);
  // Empty lists switch to DHCP through SetDhcpAddress.
  bool SetStaticAddresses(const std::vector<IpAddress>& addresses, const std::vector<IpAddress>& masks);
  bool AddIpAddress(const IpAddress& address, const IpAddress& mask, bool activeOnly);
  bool DeleteIpAddress(const IpAddress& address);
  bool AddDnsAddress(const IpAddress& server);
  bool DeleteDnsAddress(const IpAddress& server);
  // An empty list switches DNS to DHCP.
  bool SetDnsAddresses(const std::vector<IpAddress>& servers);
  // One metric per gateway; an empty list removes the gateways.
  bool SetGateways(const std::vector<IpAddress>& gateways, const std::vector<uint32_t>& metrics);

  const std::wstring& AdapterName() const { return adapterName_; }

 private:
  // Runs head, the name as one quoted argument, and tail; false when the
  // line cannot be made or run.
  static bool RunQuoted(const std::wstring& head, const std::wstring& name, const std::wstring& tail);
  bool RunForConnection(const std::wstring& head, const std::wstring& tail) const;

  std::wstring adapterName_;
};

}  // namespace Kestrel::Nic
