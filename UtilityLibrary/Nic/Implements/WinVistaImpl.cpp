/*
 * Vista overrides: IPv6 counts as always installed, installing it succeeds without action and
 * removing it gives E_NOTIMPL; IPv4 requests fall through to WinXpImpl, and interface switching
 * and DHCP go through AddressCommands.
 */
#include "UtilityLibrary/Nic/Implements/WinVistaImpl.h"

namespace Kestrel::Nic::Implements {

bool WinVistaImpl::SetInterfaceEnabled(bool enable) { return Commands().SetInterfaceEnabled(enable); }

bool WinVistaImpl::IsProtocolInstalled(ProtocolKind kind) {
  if (kind == 1) return true;
  return WinXpImpl::IsProtocolInstalled(kind);
}

HRESULT WinVistaImpl::InstallProtocol(bool install, ProtocolKind kind) {
  if (kind == 1) return install ? S_OK : E_NOTIMPL;
  return WinXpImpl::InstallProtocol(install, kind);
}

bool WinVistaImpl::SetDhcpAddress() { return Commands().SetDhcpAddressAndRestartInterface(); }

}  // namespace Kestrel::Nic::Implements
