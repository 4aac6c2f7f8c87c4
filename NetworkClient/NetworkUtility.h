#pragma once
// IPv6 state of the PC's network adapters, through the utility library's
// adapter exports.
#include <vector>

#include "UtilityLibrary/Ambry.h"

namespace Kestrel::Harbor::LibHarbor::NetworkUtility {

// Adapter handles as the manager of one call listed them; they belong to
// that manager and are dead once the call has returned.
using NicList = std::vector<TZelNic*>;

// True when some adapter has IPv6 installed, enabled and an IPv6 address
// assigned. Fills the list with the adapters it asked, in enumeration order.
bool IsIpv6Available(NicList& nics);

// The enumeration callback: appends the handle to the NicList given as user
// data and goes on (0).
int32_t ZEL_CALLBACK CollectNicCallback(TZelNic* nic, void* nics);

// One factory and one manager for the length of a call, and the manager's
// adapters collected into the caller's list. Ready() is false when any step
// failed; the manager and the factory are given back when it goes.
class NicSnapshot {
 public:
  explicit NicSnapshot(NicList& nics);
  NicSnapshot(const NicSnapshot&) = delete;
  NicSnapshot& operator=(const NicSnapshot&) = delete;
  ~NicSnapshot();

  bool Ready() const { return ready_; }
  TZelNicManager* Manager() const { return manager_; }

 private:
  TZelNicManagerFactory* factory_ = nullptr;
  TZelNicManager* manager_ = nullptr;
  bool ready_ = false;
};

// Install, enable and renew steps of the setting program (IPv6 only).
bool InstallIpv6Protocol(NicList& nics);
bool EnableIpv6Protocol(NicList& nics);
bool RenewIpv6Address(NicList& nics);

// Addresses appear only a while after a renewal (duplicate address
// detection, router advertisement): RenewIpv6Address asks this often, with
// this pause between two questions, before it gives up.
constexpr int kRenewalChecks = 10;
constexpr unsigned long kRenewalPauseMilliseconds = 500;

// The pause between those questions (Sleep unless replaced); returns the one
// installed before, null standing for Sleep. Tests count pauses instead.
using PauseFunction = void (*)(unsigned long milliseconds);
PauseFunction ReplaceRenewalPause(PauseFunction pause);

}  // namespace Kestrel::Harbor::LibHarbor::NetworkUtility
