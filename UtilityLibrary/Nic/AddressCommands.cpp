/*
 * Builds netsh command lines for one adapter and runs them. Every command goes through RunQuoted,
 * which places one name as a quoted argument between a fixed head and tail. RunQuoted refuses
 * names that IsQuotableName rejects and lines that are too long, and succeeds only on exit code 0.
 * Every command but SetDhcpAddress names the connection, read from the registry on each run;
 * SetDhcpAddress names the adapter itself. List setters run a "set" command for the first item and
 * an "add" command for each later one.
 */
#include "UtilityLibrary/Nic/AddressCommands.h"

#include <windows.h>

#include <utility>

#include "UtilityLibrary/Nic/Netsh.h"
#include "UtilityLibrary/WinBase/QuotedArgument.h"
#include "UtilityLibrary/WinBase/RegistryStorage.h"

namespace Kestrel::Nic {
namespace {

// Command lines are limited to this many wide characters, terminator included.
constexpr size_t kCommandLineCapacity = 1024;

// The adapter's subkey under this key, followed by \Connection, holds the Name value that
// GetConnectionName reads.
const wchar_t kNetworkClassKey[] =
    L"HKLM\\System\\CurrentControlSet\\Control\\Network\\{4D36E972-E325-11CE-BFC1-08002BE10318}\\";

// The netsh context for the address's kind; empty for an invalid kind.
std::wstring ContextFor(const IpAddress& address) {
  switch (address.GetKind()) {
    case IpAddress::kIpv4: return L"interface ip ";
    case IpAddress::kIpv6: return L"interface ipv6 ";
    default: return std::wstring();
  }
}

}  // namespace

AddressCommands::AddressCommands(std::wstring adapterName) : adapterName_(std::move(adapterName)) {}

AddressCommands::~AddressCommands() = default;

std::wstring AddressCommands::GetConnectionName(const std::wstring& adapterName) {
  // Read anew on every command, so a renamed connection is picked up by the next one.
  WinBase::RegistryStorage key(kNetworkClassKey + adapterName + L"\\Connection", true);
  std::wstring name;
  if (!key.ReadUnicodeText(L"Name", name)) return std::wstring();
  return name;
}

bool AddressCommands::RunQuoted(const std::wstring& head, const std::wstring& name, const std::wstring& tail) {
  if (!IsQuotableName(name)) return false;
  // Quoted by the argument rules, so that a name ending in a backslash does
  // not escape the closing quote.
  const std::wstring line = head + WinBase::QuotedArgument(name) + tail;
  // The capacity includes the terminator, so a line may hold at most 1023 characters.
  if (line.size() >= kCommandLineCapacity) return false;
  return RunNetsh(line) == 0;
}

bool AddressCommands::RunForConnection(const std::wstring& head, const std::wstring& tail) const {
  return RunQuoted(head, GetConnectionName(adapterName_), tail);
}

bool AddressCommands::SetDhcpAddress() {
  return RunQuoted(L"interface ip set address ", adapterName_, L" dhcp");
}

bool AddressCommands::SetInterfaceEnabled(bool enable) {
  return RunForConnection(L"interface set interface ", enable ? L" enabled" : L" disabled");
}

bool AddressCommands::SetDhcpAddressAndRestartInterface() {
  // The interface is switched off only after the DHCP command succeeded. If switching off fails,
  // switching on is not tried.
  if (!SetDhcpAddress() || !SetInterfaceEnabled(false)) return false;
  // One attempt plus kSwitchOnRetries more, each after a pause: up to four attempts and 1.5 s of
  // sleep in all.
  if (SetInterfaceEnabled(true)) return true;
  for (int retry = 0; retry < kSwitchOnRetries; ++retry) {
    Sleep(kSwitchOnPauseMs);
    if (SetInterfaceEnabled(true)) return true;
  }
  return false;
}

bool AddressCommands::SetStaticAddress(const IpAddress& address, const IpAddress& mask) {
  return RunForConnection(L"interface ip set address ", L" static " + address.ToString() + L" " + mask.ToString());
}

bool AddressCommands::SetStaticAddresses(const std::vector<IpAddress>& addresses,
                                         const std::vector<IpAddress>& masks) {
  if (addresses.size() != masks.size()) return false;
  // Empty lists run the DHCP command on the adapter name, not the connection name.
  if (addresses.empty()) return SetDhcpAddress();
  // The first address replaces the existing ones and later addresses are added; a failure leaves
  // the earlier addresses in place.
  if (!SetStaticAddress(addresses[0], masks[0])) return false;
  for (size_t i = 1; i < addresses.size(); ++i) {
    if (!RunForConnection(L"interface ip add address ", L" " + addresses[i].ToString() + L" " + masks[i].ToString()))
      return false;
  }
  return true;
}

bool AddressCommands::AddIpAddress(const IpAddress& address, const IpAddress& mask, bool activeOnly) {
  if (!address.IsUsable()) return false;
  std::wstring maskText;
  if (address.GetKind() == IpAddress::kIpv4) {
    // IPv4 needs a usable mask. Other kinds add the mask only when it is usable, otherwise the
    // tail ends after the address.
    if (!mask.IsUsable()) return false;
    maskText = mask.ToString();
  } else if (mask.IsUsable()) {
    maskText = mask.ToString();
  }
  std::wstring tail = L" " + address.ToString() + L" " + maskText;
  // Asks netsh to change only the active store.
  if (activeOnly) tail += L" store=active";
  return RunForConnection(ContextFor(address) + L"add address ", tail);
}

bool AddressCommands::DeleteIpAddress(const IpAddress& address) {
  const std::wstring context = ContextFor(address);
  // An invalid kind fails before any netsh run.
  if (context.empty()) return false;
  return RunForConnection(context + L"delete address ", L" " + address.ToString());
}

bool AddressCommands::AddDnsAddress(const IpAddress& server) {
  if (!server.IsUsable()) return false;
  return RunForConnection(ContextFor(server) + L"add dns ", L" " + server.ToString());
}

bool AddressCommands::DeleteDnsAddress(const IpAddress& server) {
  if (!server.IsUsable()) return false;
  return RunForConnection(ContextFor(server) + L"delete dns ", L" " + server.ToString());
}

bool AddressCommands::SetDnsAddresses(const std::vector<IpAddress>& servers) {
  // Setting the list always uses the "interface ip" context, whatever the servers' kind, unlike
  // AddDnsAddress and DeleteDnsAddress.
  if (servers.empty()) return RunForConnection(L"interface ip set dns ", L" dhcp");
  if (!RunForConnection(L"interface ip set dns ", L" static " + servers[0].ToString())) return false;
  for (size_t i = 1; i < servers.size(); ++i) {
    if (!RunForConnection(L"interface ip add dns ", L" " + servers[i].ToString())) return false;
  }
  return true;
}

bool AddressCommands::SetGateways(const std::vector<IpAddress>& gateways, const std::vector<uint32_t>& metrics) {
  if (gateways.size() != metrics.size()) return false;
  // An empty list removes the gateways with gateway=none.
  if (gateways.empty()) return RunForConnection(L"interface ip set address ", L" static gateway=none");
  // The metric goes in as a signed decimal number.
  const auto metricText = [&](size_t i) { return std::to_wstring(static_cast<int32_t>(metrics[i])); };
  if (!RunForConnection(L"interface ip set address ",
                        L" static gateway=" + gateways[0].ToString() + L" gwmetric=" + metricText(0)))
    return false;
  // Later gateways are added with "add address"; a failure leaves those before it in place.
  for (size_t i = 1; i < gateways.size(); ++i) {
    if (!RunForConnection(L"interface ip add address ",
                          L" gateway=" + gateways[i].ToString() + L" gwmetric=" + metricText(i)))
      return false;
  }
  return true;
}

}  // namespace Kestrel::Nic
