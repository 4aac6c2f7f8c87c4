#pragma once
#include "UtilityLibrary/Nic/Implements/WinXpImpl.h"

namespace Kestrel::Nic::Implements {

// An adapter on Windows Vista and 7: IPv6 is part of the system, and the
// interface is switched through netsh.
class WinVistaImpl : public WinXpImpl {
 public:
  using WinXpImpl::WinXpImpl;

  bool SetInterfaceEnabled(bool enable) override;
  bool IsProtocolInstalled(ProtocolKind kind) override;
  HRESULT InstallProtocol(bool install, ProtocolKind kind) override;
  // The DHCP command, then the interface off and on again.
  bool SetDhcpAddress() override;
};

}  // namespace Kestrel::Nic::Implements
