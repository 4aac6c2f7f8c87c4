#pragma once
#include "UtilityLibrary/Nic/Implements/Win2000Impl.h"

namespace Kestrel::Nic::Implements {

// An adapter on Windows XP and Server 2003: both protocol components, media
// subtypes and the carrier's IPv6 resolver.
class WinXpImpl : public Win2000Impl {
 public:
  using Win2000Impl::Win2000Impl;

  bool IsPlatformCapable() override;
  bool IsWireless() override;
  HRESULT InstallProtocol(bool install, ProtocolKind kind) override;
  bool CanQueryOperStatus() override;
  bool IsResolverInstalled() override;
  bool IsResolverRunning() override;
};

// Whether a version text "a.b.c.d" is at least the other, part by part;
// false for a text that is not four numbers.
bool IsVersionAtLeast(const std::wstring& version, const uint16_t (&minimum)[4]);

}  // namespace Kestrel::Nic::Implements
