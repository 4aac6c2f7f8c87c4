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
  // The DHCP command, then the interface off and on again. Switching on is
  // tried again a few times when it fails after switching off succeeded,
  // so that the adapter is not left off.
  bool SetDhcpAddress() override;

  // Further attempts at switching the interface on, and the pause before each.
  static constexpr int kSwitchOnRetries = 3;
  static constexpr DWORD kSwitchOnPauseMs = 500;
};

}  // namespace Kestrel::Nic::Implements
