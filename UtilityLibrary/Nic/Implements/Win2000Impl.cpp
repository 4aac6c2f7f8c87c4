/*
 * Implements the adapter operations for Windows 2000 through four mechanisms: the configuration
 * manager for device status, NetCfg contexts for protocol components and bindings, AddressCommands
 * built from the adapter name for address changes, and the IpHelper table for DHCP release, renew
 * and operating status. The constructor resolves the adapter name first and then the IP Helper
 * index from it; later methods rely on both members. IsRealEthernet walks the HKLM\Enum registry
 * from the device to its driver and its bound transport.
 */
#include "UtilityLibrary/Nic/Implements/Win2000Impl.h"

#include <winsock2.h>

#include <memory>

#include "UtilityLibrary/Nic/AddressConfigReader.h"
#include "UtilityLibrary/Nic/IpHelper.h"
#include "UtilityLibrary/WinBase/IO/StorageData.h"
#include "UtilityLibrary/WinBase/OsVersion.h"
#include "UtilityLibrary/WinBase/RegistryStorage.h"
#include "UtilityLibrary/WinBase/StringUtility.h"

namespace Kestrel::Nic::Implements {
namespace {

using WinBase::IO::StorageData;
using WinBase::RegistryStorage;

constexpr uint32_t kOperStatusOperational = 5;

const wchar_t kEnumKey[] = L"HKLM\\Enum\\";
const wchar_t kClassKey[] = L"HKLM\\System\\CurrentControlSet\\Services\\Class\\";

// A text value of a key, empty when the key or the value is missing.
std::wstring ReadText(const std::wstring& keyPath, const wchar_t* name) {
  RegistryStorage key(keyPath, true);
  std::wstring text;
  // Empty text stands for both a missing key and a missing value.
  if (!key.IsOpen() || !key.ReadUnicodeText(name, text)) return std::wstring();
  return text;
}

bool KeyOpens(const std::wstring& keyPath) { return RegistryStorage(keyPath, true).IsOpen(); }

// The class key of a driver named by an Enum key's "Driver" value; empty
// when it does not open.
std::wstring DriverKeyOf(const std::wstring& enumKey) {
  // The value is appended to the Class key path as it stands; the result is returned only if that
  // key opens, so callers test for empty text.
  const std::wstring driver = ReadText(enumKey, L"Driver");
  if (driver.empty()) return std::wstring();
  const std::wstring path = kClassKey + driver;
  return KeyOpens(path) ? path : std::wstring();
}

bool IsEthernetDriver(const std::wstring& driverKey) {
  RegistryStorage interfaces(driverKey + L"\\Ndi\\Interfaces", true);
  if (!interfaces.IsOpen()) return false;
  // Any one of the three values equal to "ethernet", ASCII letters compared without case, is
  // enough; a missing value just moves on to the next name.
  for (const wchar_t* name : {L"Lower", L"LowerRange", L"DefLower"}) {
    std::wstring text;
    if (interfaces.ReadUnicodeText(name, text) && WinBase::EqualsIgnoreAsciiCase(text, L"ethernet")) return true;
  }
  return false;
}

// The class key of the transport bound to the device: the first binding
// whose network key opens.
std::wstring BoundTransportKey(const std::wstring& deviceInstanceId) {
  RegistryStorage bindings(kEnumKey + deviceInstanceId + L"\\Bindings", true);
  if (!bindings.IsOpen()) return std::wstring();
  // Each value name of the Bindings key names a key under Enum\Network. The first that opens
  // decides, and its driver key is returned even when empty, without trying later bindings.
  for (const std::wstring& name : bindings.GetValueNames(std::wstring())) {
    const std::wstring networkKey = std::wstring(kEnumKey) + L"Network\\" + name;
    if (KeyOpens(networkKey)) return DriverKeyOf(networkKey);
  }
  return std::wstring();
}

bool CanOpenTcpSocket() {
  // Only whether socket creation succeeds counts; the socket is closed straight away.
  const SOCKET probe = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (probe == INVALID_SOCKET) return false;
  closesocket(probe);
  return true;
}

}  // namespace

// Any kind other than 1 maps to the IPv4 names.
const wchar_t* ProtocolComponentId(ProtocolKind kind) { return kind == 1 ? L"ms_tcpip6" : L"ms_tcpip"; }
const wchar_t* ProtocolBindName(ProtocolKind kind) { return kind == 1 ? L"Tcpip6" : L"Tcpip"; }

uint32_t GetMediaSubType(const std::wstring& adapterName) {
  RegistryStorage key(L"HKLM\\SYSTEM\\CurrentControlSet\\Control\\Network\\{4D36E972-E325-11CE-BFC1-08002BE10318}\\" +
                          adapterName + L"\\Connection",
                      true);
  if (!key.IsOpen()) return 0;
  const StorageData nothing(std::vector<uint8_t>{});
  const StorageData value = key.Read(L"MediaSubType", nothing);
  // A value of any other type, such as text, also gives 0.
  return value.GetType() == StorageData::kUInt32 ? value.AsUInt32() : 0;
}

Win2000Impl::Win2000Impl(const WinBase::DeviceInfoSet& deviceList, const WinBase::DeviceInfo& device)
    : Win9xImpl(deviceList, device) {
  // The index lookup takes the adapter name found on the line before, so these two steps keep
  // their order. FindAdapterIndex gives -1 when no listed adapter has the name.
  adapterName_ = FindAdapterInstanceGuid(deviceInstanceId_);
  interfaceIndex_ = IpHelper::FindAdapterIndex(adapterName_);
}

Win2000Impl::~Win2000Impl() = default;

bool Win2000Impl::IsDeviceWorking() {
  WinBase::ConfigManager configManager;
  configManager.Load();
  // A fresh configuration manager snapshot is loaded on each call; a device no longer in the list
  // counts as not working.
  const std::unique_ptr<WinBase::DeviceInfo> device = deviceList_.Find(deviceInstanceId_, &configManager);
  if (!device) return false;
  ULONG status = 0;
  ULONG problem = 0;
  configManager.GetDevNodeStatus(device->Data().DevInst, status, problem);
  // Working when the problem flag is clear, or when it is set but the problem code is 0.
  return (status & WinBase::kDevNodeHasProblem) == 0 || problem == 0;
}

// These three answer false without doing anything.
bool Win2000Impl::SetInterfaceEnabled(bool) { return false; }
bool Win2000Impl::IsPlatformCapable() { return false; }
bool Win2000Impl::IsWireless() { return false; }

bool Win2000Impl::IsProtocolUsable(ProtocolKind kind) {
  // A read-only context without a lock client. The first protocol component with the kind's bind
  // name decides, and its device status must be 0; no such component gives false.
  NetCfg context(false, std::wstring(), kWriteLockTimeoutMs);
  for (NetCfgComponent& component : context.EnumComponents(NetworkProtocolClassGuid()))
    if (GetBindName(component.Get()) == ProtocolBindName(kind)) return GetDeviceStatus(component.Get()) == 0;
  return false;
}

bool Win2000Impl::IsProtocolInstalled(ProtocolKind kind) {
  NetCfg context(false, std::wstring(), kWriteLockTimeoutMs);
  for (NetCfgComponent& component : context.EnumComponents(NetworkProtocolClassGuid()))
    if (GetBindName(component.Get()) == ProtocolBindName(kind)) return true;
  return false;
}

HRESULT Win2000Impl::ChangeComponent(bool install, const std::wstring& componentId) {
  NetCfg context(true, kWriteLockClient, kWriteLockTimeoutMs);
  // A null interface means the write lock was not obtained. Removal goes straight to
  // UninstallComponent; an install is applied only when it returns exactly S_OK, so any other
  // result is passed back unapplied.
  if (context.Get() == nullptr) return E_ACCESSDENIED;
  if (!install) return UninstallComponent(componentId, context.Get());
  HRESULT result = InstallComponent(context.Get(), componentId, NetworkProtocolClassGuid());
  if (result == S_OK) result = context.Get()->Apply();
  return result;
}

HRESULT Win2000Impl::InstallProtocol(bool install, ProtocolKind kind) {
  // Only IPv4 exists here; asked for IPv6, the IPv4 component stays untouched.
  if (kind != 0) return E_NOTIMPL;
  return ChangeComponent(install, ProtocolComponentId(0));
}

bool Win2000Impl::IsThisAdapter(const NetCfgComponent& component) const {
  if ((GetCharacteristics(component.Get()) & NCF_PHYSICAL) == 0) return false;
  return GetBindName(component.Get()) == adapterName_ || GetPnpDevNodeId(component.Get()) == deviceInstanceId_;
}

bool Win2000Impl::IsProtocolBoundOnAdapter(const NetCfgComponent& component, ProtocolKind kind) {
  return component.WalkProtocolBindings(&NetCfgComponent::IsProtocolBound, ProtocolBindName(kind), true);
}

bool Win2000Impl::SetProtocolBoundOnAdapter(const NetCfgComponent& component, bool bind, ProtocolKind kind) {
  return component.WalkProtocolBindings(bind ? &NetCfgComponent::BindProtocol : &NetCfgComponent::UnbindProtocol,
                                        ProtocolBindName(kind), true);
}

bool Win2000Impl::IsProtocolEnabled(ProtocolKind kind) {
  // Only the first component that is this adapter is asked; no such component gives false.
  NetCfg context(false, std::wstring(), kWriteLockTimeoutMs);
  for (NetCfgComponent& component : context.EnumComponents(NetworkAdapterClassGuid()))
    if (IsThisAdapter(component)) return IsProtocolBoundOnAdapter(component, kind);
  return false;
}

bool Win2000Impl::EnableProtocol(bool enable, ProtocolKind kind) {
  NetCfg context(true, kWriteLockClient, kWriteLockTimeoutMs);
  bool changed = false;
  for (NetCfgComponent& component : context.EnumComponents(NetworkAdapterClassGuid())) {
    if (!IsThisAdapter(component)) continue;
    // Already being in the asked state returns true at once, with nothing applied.
    if (IsProtocolBoundOnAdapter(component, kind) == enable) return true;
    changed = SetProtocolBoundOnAdapter(component, enable, kind);
  }
  // Apply runs only after a bind change succeeded; with no matching component or a failed change
  // the result is false. When several components match, the last one's result decides.
  return changed && context.Get() != nullptr && SUCCEEDED(context.Get()->Apply());
}

// Each address operation builds a fresh AddressCommands for the adapter name and forwards to it.
bool Win2000Impl::SetDhcpAddress() { return Commands().SetDhcpAddress(); }
// Reads the registry interface key anew on each call.
bool Win2000Impl::IsDhcpEnabled() { return GetAddressConfig().dhcpEnabled != 0; }
bool Win2000Impl::SetStaticAddress(const IpAddress& address, const IpAddress& mask) {
  return Commands().SetStaticAddress(address, mask);
}
bool Win2000Impl::SetStaticAddresses(const std::vector<IpAddress>& addresses, const std::vector<IpAddress>& masks) {
  // Empty lists go to this object's own DHCP operation.
  if (addresses.empty() && masks.empty()) return SetDhcpAddress();
  return Commands().SetStaticAddresses(addresses, masks);
}
bool Win2000Impl::AddIpAddress(const IpAddress& address, const IpAddress& mask, bool activeOnly) {
  return Commands().AddIpAddress(address, mask, activeOnly);
}
bool Win2000Impl::DeleteIpAddress(const IpAddress& address) { return Commands().DeleteIpAddress(address); }
bool Win2000Impl::AddDnsAddress(const IpAddress& server) { return Commands().AddDnsAddress(server); }
bool Win2000Impl::DeleteDnsAddress(const IpAddress& server) { return Commands().DeleteDnsAddress(server); }
bool Win2000Impl::SetDnsAddresses(const std::vector<IpAddress>& servers) { return Commands().SetDnsAddresses(servers); }
bool Win2000Impl::SetGateways(const std::vector<IpAddress>& gateways, const std::vector<uint32_t>& metrics) {
  return Commands().SetGateways(gateways, metrics);
}

bool Win2000Impl::ReleaseAddress() {
  // Release needs a working device with DHCP on, and IsDeviceWorking may throw. The interface
  // index found at construction picks the IP Helper interface.
  if (!IsDeviceWorking() || !IsDhcpEnabled()) return false;
  return IpHelper::ReleaseAddress(IpHelper::Instance(), interfaceIndex_);
}

bool Win2000Impl::RenewAddress() {
  if (!IsDeviceWorking() || !IsDhcpEnabled()) return false;
  return IpHelper::RenewAddress(IpHelper::Instance(), interfaceIndex_);
}

// Status queries are allowed from service pack 3 on.
bool Win2000Impl::CanQueryOperStatus() { return WinBase::OsVersion::Read().servicePackMajor >= 3; }
// GetOperStatus answers 0 for an unknown adapter, which never equals the operational value.
bool Win2000Impl::IsOperational() { return IpHelper::GetOperStatus(adapterName_) == kOperStatusOperational; }

bool Win2000Impl::GetWriteLockHolder(std::wstring& holder) {
  NetCfg context(false, std::wstring(), kWriteLockTimeoutMs);
  if (context.Get() == nullptr) return false;
  WinBase::ComHolder<INetCfgLock> lock;
  if (FAILED(context.Get()->QueryInterface(IID_INetCfgLock, reinterpret_cast<void**>(lock.out()))) || !lock)
    return false;
  LPWSTR text = nullptr;
  const HRESULT result = lock.get()->IsWriteLocked(&text);
  const bool locked = result == S_OK;
  // The holder is set only when locked and a text came back; the text belongs to the caller and is
  // freed with CoTaskMemFree whenever it is not null.
  if (locked && text != nullptr) holder = text;
  if (text != nullptr) CoTaskMemFree(text);
  return locked;
}

AddressConfig Win2000Impl::ReadAddressConfig() { return ReadAddressConfigOf(adapterName_); }

AddressSet Win2000Impl::ReadAdapterAddresses(const std::wstring& description) {
  return ReadAdapterAddressesOf(IpHelper::Instance(), description);
}

bool Win2000Impl::IsRealEthernet(bool socketCheck) {
  // Each step must pass in order: the device's Enum key names a driver key, that driver lists
  // ethernet as a lower interface, a binding leads to a transport key, and that transport's Ndi
  // DeviceID is exactly "MSTCP", case included.
  const std::wstring driverKey = DriverKeyOf(kEnumKey + deviceInstanceId_);
  if (driverKey.empty() || !IsEthernetDriver(driverKey)) return false;
  const std::wstring transportKey = BoundTransportKey(deviceInstanceId_);
  if (transportKey.empty()) return false;
  if (ReadText(transportKey + L"\\Ndi", L"DeviceID") != L"MSTCP") return false;
  // The socket probe runs last and only when asked for.
  return !socketCheck || CanOpenTcpSocket();
}

}  // namespace Kestrel::Nic::Implements
