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

bool WinVistaImpl::SetDhcpAddress() {
  if (!Commands().SetDhcpAddress()) return false;
  if (!SetInterfaceEnabled(false)) return false;
  if (SetInterfaceEnabled(true)) return true;
  for (int retry = 0; retry < kSwitchOnRetries; ++retry) {
    Sleep(kSwitchOnPauseMs);
    if (SetInterfaceEnabled(true)) return true;
  }
  return false;
}

}  // namespace Kestrel::Nic::Implements
