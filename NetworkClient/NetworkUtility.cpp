/*
 * Answers whether any network adapter is ready for IPv6, through the utility library's adapter
 * manager. NicSnapshot creates a factory and a manager, collects the adapters through
 * CollectNicCallback into the caller's list, and releases the manager before the factory when it
 * goes out of scope.
 */
#include "NetworkClient/NetworkUtility.h"

namespace Kestrel::Harbor::LibHarbor::NetworkUtility {

namespace {

using NicQuery = TZelResult(ZEL_API*)(TZelNic* nic, TZelProtocolKind kind, uint8_t* answer);

// A failing query counts as "no".
bool Answers(NicQuery query, TZelNic* nic) {
  uint8_t answer = 0;
  return query(nic, ZEL_PROTOCOL_IPV6, &answer) == 0 && answer != 0;
}

}  // namespace

int32_t ZEL_CALLBACK CollectNicCallback(TZelNic* nic, void* nics) {
  static_cast<NicList*>(nics)->push_back(nic);
  return 0;
}

NicSnapshot::NicSnapshot(NicList& nics) {
  if (TZelNicManagerFactory_New(&factory_) != 0) {
    factory_ = nullptr;
    return;
  }
  manager_ = TZelNicManagerFactory_Create(factory_);
  if (!manager_) return;
  nics.clear();
  // Ready only when enumeration returns 0; the list is cleared only after a manager exists, so an
  // earlier failure leaves it as given.
  ready_ = TZelNicManager_Enumerate(manager_, CollectNicCallback, &nics) == 0;
}

NicSnapshot::~NicSnapshot() {
  // The manager first: its release reads the factory's platform code.
  if (manager_) TZelNicManagerFactory_Release(factory_, manager_);
  if (factory_) TZelNicManagerFactory_Delete(factory_);
}

bool IsIpv6Available(NicList& nics) {
  NicSnapshot snapshot(nics);
  if (!snapshot.Ready()) return false;
  // An adapter counts only when all three checks say yes; && stops at the first no.
  for (TZelNic* nic : nics) {
    if (Answers(TZelNic_IsProtocolInstalled, nic) && Answers(TZelNic_IsProtocolEnabled, nic) &&
        Answers(TZelNic_IsAddressAssigned, nic)) {
      return true;
    }
  }
  return false;
}

}  // namespace Kestrel::Harbor::LibHarbor::NetworkUtility
