// The setting program's IPv6 steps: install and enable the protocol on the
// first adapter that has or accepts it, and renew the addresses when none
// is assigned.
#include <atomic>

#include "NetworkClient/DebugTrace.h"
#include "NetworkClient/NetworkUtility.h"

namespace Kestrel::Harbor::LibHarbor::NetworkUtility {

namespace {

std::atomic<PauseFunction> renewalPause{nullptr};

void Pause(unsigned long milliseconds) {
  const PauseFunction pause = renewalPause.load();
  if (pause)
    pause(milliseconds);
  else
    Sleep(milliseconds);
}

// One walk over the adapters: ask whether the protocol is there, else
// change it; the first adapter that has it or accepts the change ends it.
struct ProtocolWalk {
  TZelResult(ZEL_API* query)(TZelNic*, TZelProtocolKind, uint8_t*);
  TZelResult(ZEL_API* change)(TZelNic*, TZelProtocolKind);
  const TCHAR* present;
  const TCHAR* absent;
  const TCHAR* changed;
  const TCHAR* refused;
  const TCHAR* refusedInState;  // for ZEL_E_ILLEGAL_STATE; null: as refused
};

bool Walk(NicList& nics, const ProtocolWalk& walk) {
  const NicSnapshot snapshot(nics);
  if (!snapshot.Ready() || nics.empty()) return false;
  for (TZelNic* nic : nics) {
    uint8_t present = 0;
    const TZelResult asked = walk.query(nic, ZEL_PROTOCOL_IPV6, &present);
    if (asked == ZEL_OK && present) {
      DebugTrace(walk.present);
      return true;
    }
    if (asked == ZEL_OK) DebugTrace(walk.absent);
    const TZelResult changed = walk.change(nic, ZEL_PROTOCOL_IPV6);
    if (changed == ZEL_OK) {
      DebugTrace(walk.changed);
      return true;
    }
    DebugTrace(changed == ZEL_E_ILLEGAL_STATE && walk.refusedInState ? walk.refusedInState : walk.refused);
  }
  return false;
}

}  // namespace

PauseFunction ReplaceRenewalPause(PauseFunction pause) { return renewalPause.exchange(pause); }

bool InstallIpv6Protocol(NicList& nics) {
  return Walk(nics, {TZelNic_IsProtocolInstalled, TZelNic_InstallProtocol, _T("IPv6 protocol installed.\n"),
                     _T("IPv6 protocol not installed.\n"), _T("IPv6 protocol installation succeeded.\n"),
                     _T("IPv6 protocol installation failed.\n"),
                     _T("IPv6 protocol installation failed because of illegal status.")});
}

bool EnableIpv6Protocol(NicList& nics) {
  return Walk(nics, {TZelNic_IsProtocolEnabled, TZelNic_EnableProtocol, _T("IPv6 protocol enabled.\n"),
                     _T("IPv6 protocol disabled.\n"), _T("Succeeded to enable IPv6 protocol.\n"),
                     _T("Failed to enable IPv6 protocol.\n"), nullptr});
}

bool RenewIpv6Address(NicList& nics) {
  const NicSnapshot snapshot(nics);
  if (!snapshot.Ready() || nics.empty()) return false;
  if (IsIpv6Available(nics)) {
    DebugTrace(_T("IPv6 address assigned.\n"));
    return true;
  }
  DebugTrace(_T("IPv6 address not assigned.\n"));
  if (TZelNicManager_RenewAddress(snapshot.Manager(), ZEL_PROTOCOL_IPV6) != ZEL_OK) {
    DebugTrace(_T("Failed to renew address.\n"));
    return false;
  }
  DebugTrace(_T("Succeeded to renew address.\n"));
  // The new addresses take a while; asking once at once would report a
  // working set-up as failed.
  for (int check = 1;; ++check) {
    if (IsIpv6Available(nics)) return true;
    if (check == kRenewalChecks) return false;
    Pause(kRenewalPauseMilliseconds);
  }
}

}  // namespace Kestrel::Harbor::LibHarbor::NetworkUtility
