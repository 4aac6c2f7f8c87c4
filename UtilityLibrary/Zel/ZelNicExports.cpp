// The TZelNicManagerFactory, TZelNicManager and TZelNic families.
#include <cstdlib>
#include <cstring>

#include "UtilityLibrary/Interface/ZelNic.h"
#include "UtilityLibrary/Nic/NicManager.h"
#include "UtilityLibrary/WinBase/DebugLog.h"
#include "UtilityLibrary/WinBase/Platform.h"
#include "UtilityLibrary/Zel/ExportGuard.h"
#include "UtilityLibrary/Zel/NicManagers.h"
#include "UtilityLibrary/Zel/NicRecords.h"
#include "UtilityLibrary/Zel/ScopedFree.h"

using Kestrel::Nic::NetworkInterface;

namespace {

using namespace Kestrel;
using WinBase::kLogLibraryError;
using WinBase::kLogLibraryFatal;
using WinBase::LogWrite;

// Only the IPv4 and IPv6 kinds pass. The exports that take a kind reject any other value with
// ZEL_E_INVALID_ARGUMENT before entering the guard.
bool IsKind(TZelProtocolKind kind) { return kind == ZEL_PROTOCOL_IPV4 || kind == ZEL_PROTOCOL_IPV6; }

// Shared by TZelNicWin2000Manager_Delete and TZelNicManagerFactory_Release. A null manager is
// rejected; otherwise DeleteNicManager runs inside the guard under the step name
// TZelNicManager_Delete.
TZelResult DeleteManager(TZelNicManager* manager) {
  if (manager == nullptr) return ZEL_E_INVALID_ARGUMENT;
  return Zel::GuardExport(L"TZelNicManager_Delete", [&] {
    Zel::DeleteNicManager(manager);
    return ZEL_OK;
  });
}

// Turns an address record into an address entry record for the caller.
TZelNicAddressInfo InfoOf(const Nic::AddressEntry& entry) {
  // The record starts zero-filled, so any field that is not copied here stays zero.
  TZelNicAddressInfo info = {};
  info.address = entry.address;
  info.prefix = entry.prefix;
  info.prefixLength = entry.prefixLength;
  // An origin outside 1 to 5 is reported as 0; for example, an entry with origin 9 reaches the
  // caller with origin 0.
  info.origin = entry.origin >= 1 && entry.origin <= 5 ? entry.origin : 0;
  return info;
}

// Maps the entry's family to the type numbers TZelIpAddr uses, 4 and 6, so that MatchAddress can
// compare them. Any other family gives 0, which never matches.
int32_t EntryType(const Nic::AddressEntry& entry) {
  if (entry.family == Nic::AddressEntry::kIpv4) return 4;
  if (entry.family == Nic::AddressEntry::kIpv6) return 6;
  return 0;
}

// Carries the wanted address into MatchAddress, and the result back out, through the enumerator's
// void pointer. found tells a real match apart from an untouched zero record.
struct Lookup {
  const TZelIpAddr* wanted;
  TZelNicAddressInfo* info;
  bool found;
};

// Returns true to keep the enumeration going and false to stop at the first match. Only 4 bytes
// are compared for IPv4 and 16 for IPv6. A wanted type other than 4 or 6 skips every entry, so the
// lookup ends not found.
bool MatchAddress(const Nic::AddressEntry& entry, void* user) {
  auto* lookup = static_cast<Lookup*>(user);
  const int32_t type = lookup->wanted->type;
  if (EntryType(entry) != type || (type != 4 && type != 6)) return true;
  if (std::memcmp(entry.address.address, lookup->wanted->address, type == 4 ? 4 : 16) != 0) return true;
  *lookup->info = InfoOf(entry);
  lookup->found = true;
  return false;
}

// Pairs the caller's callback with its user data, so that one plain function, VisitAddress or
// VisitDnsServer, can be handed to the enumerator with a single void pointer.
template <typename Callback>
struct Walk {
  Callback callback;
  void* userData;
};

// 0 goes on; anything else ends the walk, and a value other than ZEL_STOP
// is logged.
bool Continues(int32_t answer) {
  if (answer == 0) return true;
  if (answer != ZEL_STOP) LogWrite(kLogLibraryError, L"Stop enumeration by handling some error.");
  return false;
}

bool VisitAddress(const Nic::AddressEntry& entry, void* user) {
  auto* walk = static_cast<Walk<TZelNicAddressInfoCallback>*>(user);
  // The info record lives on this frame, so the pointer given to the callback is valid only during
  // that call.
  const TZelNicAddressInfo info = InfoOf(entry);
  return Continues(walk->callback(&info, walk->userData));
}

bool VisitDnsServer(const TZelIpAddr& server, void* user) {
  auto* walk = static_cast<Walk<TZelNicDnsAddressCallback>*>(user);
  // The callback gets a pointer to a local copy, so it cannot change the enumerator's value, and
  // the pointer is valid only during the call.
  const TZelIpAddr copy = server;
  return Continues(walk->callback(&copy, walk->userData));
}

// A flag query on one adapter: the flag written only on success.
template <typename Ask>
TZelResult AskNic(const wchar_t* step, TZelNic* nic, TZelProtocolKind kind, uint8_t* flag, Ask ask) {
  // All checks run before the guard. *flag is written only after ask returns, so a query that
  // throws leaves the caller's flag unchanged.
  if (nic == nullptr || flag == nullptr || !IsKind(kind)) return ZEL_E_INVALID_ARGUMENT;
  return Zel::GuardExport(step, [&] {
    *flag = ask(*nic->nic) ? 1 : 0;
    return ZEL_OK;
  });
}

template <typename Change>
TZelResult ChangeNic(const wchar_t* step, TZelNic* nic, Change change) {
  if (nic == nullptr) return ZEL_E_INVALID_ARGUMENT;
  // Turns the adapter's yes or no into ZEL_OK or ZEL_E_FAILED. The null adapter check lives here,
  // so exports that check only their other arguments still reject a null handle.
  return Zel::GuardExport(step, [&] { return change(*nic->nic) ? ZEL_OK : ZEL_E_FAILED; });
}

Nic::IpAddress ValueOf(const TZelIpAddr* address) {
  // A null pointer becomes a default IpAddress; this is how an absent subnet mask reaches
  // AddIpAddress.
  return address == nullptr ? Nic::IpAddress() : Nic::IpAddress::FromIpAddr(*address);
}

}  // namespace

ZEL_EXTERN_C TZelResult ZEL_API TZelNicManagerFactory_New(TZelNicManagerFactory** out) {
  if (out == nullptr) return ZEL_E_INVALID_ARGUMENT;
  *out = nullptr;
  // *out is cleared just before this, so every failure path leaves the caller holding null.
  return Zel::GuardExport(nullptr, [&] {
    Zel::ScopedFree record(std::calloc(1, sizeof(TZelNicManagerFactory)));
    // Memory shortage is logged as fatal and returned as ZEL_E_OUT_OF_MEMORY rather than thrown.
    if (!record.get()) {
      LogWrite(kLogLibraryFatal, L"memory shortage");
      return ZEL_E_OUT_OF_MEMORY;
    }
    // The platform code is read once, at creation. Create and Release map it to a manager version
    // each time they run.
    static_cast<TZelNicManagerFactory*>(record.get())->platformCode = WinBase::GetPlatformCode();
    *out = static_cast<TZelNicManagerFactory*>(record.release());
    return ZEL_OK;
  });
}

ZEL_EXTERN_C TZelResult ZEL_API TZelNicManagerFactory_Delete(TZelNicManagerFactory* factory) {
  if (factory == nullptr) return ZEL_E_INVALID_ARGUMENT;
  // Frees only the factory record; managers made from it are separate records and are not touched.
  std::free(factory);
  return ZEL_OK;
}

ZEL_EXTERN_C TZelNicManager* ZEL_API TZelNicManagerFactory_Create(TZelNicManagerFactory* factory) {
  if (factory == nullptr) return nullptr;
  return Zel::GuardExportValue<TZelNicManager*>(nullptr, nullptr, [&]() -> TZelNicManager* {
    // Returns null for a platform code with no known version, and for a failed NewNicManager; a
    // null factory returns null before this point.
    const Zel::NicVersion* version = Zel::NicVersionOf(factory->platformCode);
    if (version == nullptr) return nullptr;
    TZelNicManager* manager = nullptr;
    return Zel::NewNicManager(&manager, *version) == ZEL_OK ? manager : nullptr;
  });
}

ZEL_EXTERN_C void ZEL_API TZelNicManagerFactory_Release(TZelNicManagerFactory* factory, TZelNicManager* manager) {
  if (factory == nullptr || manager == nullptr) return;
  Zel::GuardExportValue<int>(0, nullptr, [&] {
    // A manager is deleted only while the factory's platform code maps to a version; otherwise the
    // call does nothing. Null arguments return at once.
    if (Zel::NicVersionOf(factory->platformCode) != nullptr) DeleteManager(manager);
    return 0;
  });
}

ZEL_EXTERN_C TZelResult ZEL_API TZelNicWin2000Manager_New(TZelNicManager** out) {
  // Each versioned constructor passes its fixed version straight to NewNicManager, with no guard
  // of its own at this level.
  return Zel::NewNicManager(out, Zel::kNicWin2000);
}
ZEL_EXTERN_C TZelResult ZEL_API TZelNicWinXpManager_New(TZelNicManager** out) { return Zel::NewNicManager(out, Zel::kNicWinXp); }
ZEL_EXTERN_C TZelResult ZEL_API TZelNicWinVistaManager_New(TZelNicManager** out) {
  return Zel::NewNicManager(out, Zel::kNicWinVista);
}
ZEL_EXTERN_C TZelResult ZEL_API TZelNicWin7Manager_New(TZelNicManager** out) { return Zel::NewNicManager(out, Zel::kNicWin7); }

// Also exported as TZelNicWinXpManager_Delete, TZelNicWinVistaManager_Delete
// and TZelNicWin7Manager_Delete.
ZEL_EXTERN_C TZelResult ZEL_API TZelNicWin2000Manager_Delete(TZelNicManager* manager) {
  return DeleteManager(manager);
}

ZEL_EXTERN_C TZelResult ZEL_API TZelNicManager_Update(TZelNicManager* manager) {
  if (manager == nullptr) return ZEL_E_INVALID_ARGUMENT;
  // UpdateNicManager's result is returned unchanged.
  return Zel::GuardExport(L"TZelNicManager_Update", [&] { return Zel::UpdateNicManager(*manager); });
}

ZEL_EXTERN_C TZelResult ZEL_API TZelNicManager_Enumerate(TZelNicManager* manager, TZelNicEnumerateCallback callback,
                                                         void* userData) {
  if (manager == nullptr || callback == nullptr) return ZEL_E_INVALID_ARGUMENT;
  // The caller's callback runs inside the guard: what it throws ends the walk.
  return Zel::GuardExport(L"TZelNicManager_Enumerate", [&]() -> TZelResult {
    // Adapters are visited in map order, by device instance id. ZEL_STOP ends the walk as success.
    // Any other nonzero answer ends it and becomes the export's result: a callback answering
    // ZEL_E_FAILED on the second adapter makes the call return ZEL_E_FAILED with the third
    // unvisited.
    for (const auto& entry : *manager->nics) {
      const int32_t answer = callback(entry.second, userData);
      if (answer == ZEL_STOP) return ZEL_OK;
      if (answer != 0) return answer;
    }
    return ZEL_OK;
  });
}

ZEL_EXTERN_C TZelNic* ZEL_API TZelNicManager_GetNic(TZelNicManager* manager, const wchar_t* deviceInstanceId) {
  if (manager == nullptr || deviceInstanceId == nullptr) return nullptr;
  return Zel::GuardExportValue<TZelNic*>(nullptr, nullptr, [&]() -> TZelNic* {
    // The lookup is an exact key match under the map's code-unit ordering, so ids differing only
    // in letter case are different keys. The record the map holds is returned, not a copy.
    const auto found = manager->nics->find(deviceInstanceId);
    return found == manager->nics->end() ? nullptr : found->second;
  });
}

ZEL_EXTERN_C TZelResult ZEL_API TZelNicManager_IsProtocolInstalled(TZelNicManager* manager, TZelProtocolKind kind,
                                                                   uint8_t* installed) {
  if (manager == nullptr || installed == nullptr || !IsKind(kind)) return ZEL_E_INVALID_ARGUMENT;
  return Zel::GuardExport(L"TZelNicManager_IsProtocolInstalled", [&] {
    // Answers 1 as soon as any adapter has the protocol installed, and 0 when none has, which
    // includes an empty map. A null record in the map ends the question with
    // ZEL_E_INVALID_ARGUMENT instead.
    for (const auto& entry : *manager->nics) {
      if (entry.second == nullptr) {
        LogWrite(kLogLibraryError, L"TZelNic_IsProtocolInstalled");
        return ZEL_E_INVALID_ARGUMENT;
      }
      if (entry.second->nic->IsProtocolInstalled(kind)) {
        *installed = 1;
        return ZEL_OK;
      }
    }
    *installed = 0;
    return ZEL_OK;
  });
}

ZEL_EXTERN_C TZelResult ZEL_API TZelNicManager_IsProtocolEnabled(TZelNicManager* manager, TZelProtocolKind kind,
                                                                 uint8_t* enabled) {
  if (manager == nullptr || enabled == nullptr || !IsKind(kind)) return ZEL_E_INVALID_ARGUMENT;
  return Zel::GuardExport(L"TZelNicManager_IsProtocolEnabled", [&] {
    // The same rule as IsProtocolInstalled, applied to enabled protocols: the first adapter that
    // reports it decides, and an empty map answers 0.
    for (const auto& entry : *manager->nics) {
      if (entry.second == nullptr) {
        LogWrite(kLogLibraryError, L"TZelNic_IsProtocolEnabled");
        return ZEL_E_INVALID_ARGUMENT;
      }
      if (entry.second->nic->IsProtocolEnabled(kind)) {
        LogWrite(kLogLibraryError, L"exit function");
        *enabled = 1;
        return ZEL_OK;
      }
    }
    *enabled = 0;
    return ZEL_OK;
  });
}

ZEL_EXTERN_C TZelResult ZEL_API TZelNicManager_IsAddressAssigned(TZelNicManager* manager, TZelProtocolKind kind,
                                                                 uint8_t* assigned) {
  if (manager == nullptr || assigned == nullptr || !IsKind(kind)) return ZEL_E_INVALID_ARGUMENT;
  return Zel::GuardExport(L"TZelNicManager_IsAddressAssigned", [&] {
    for (const auto& entry : *manager->nics) {
      // Unlike the two checks above, a null record is skipped here rather than treated as an
      // error. Each adapter is asked through the TZelNic export, so that export's checks and guard
      // apply per adapter.
      if (entry.second == nullptr) continue;
      uint8_t one = 0;
      // A query that failed is no answer: its code ends the question.
      const TZelResult result = TZelNic_IsAddressAssigned(entry.second, kind, &one);
      if (result != ZEL_OK) return result;
      if (one != 0) {
        *assigned = 1;
        return ZEL_OK;
      }
    }
    *assigned = 0;
    return ZEL_OK;
  });
}

ZEL_EXTERN_C TZelResult ZEL_API TZelNicManager_RenewAddress(TZelNicManager* manager, TZelProtocolKind kind) {
  // IPv6 is renewed for the whole system through RenewIpv6Addresses, before the manager is looked
  // at and outside the guard, so a null manager is accepted for IPv6.
  if (kind == ZEL_PROTOCOL_IPV6) return Nic::RenewIpv6Addresses() ? ZEL_OK : ZEL_E_FAILED;
  if (kind != ZEL_PROTOCOL_IPV4 || manager == nullptr) return ZEL_E_INVALID_ARGUMENT;
  return Zel::GuardExport(L"TZelNicManager_RenewAddress", [&] {
    // Every adapter is renewed even after one fails, but only the first failure is logged and
    // returned. Example: with one adapter renewing, the next failing, and then a null record, the
    // result is ZEL_E_FAILED.
    TZelResult first = ZEL_OK;
    for (const auto& entry : *manager->nics) {
      TZelResult result = ZEL_OK;
      if (entry.second == nullptr)
        result = ZEL_E_INVALID_ARGUMENT;
      else if (!entry.second->nic->RenewAddress())
        result = ZEL_E_FAILED;
      if (result != ZEL_OK && first == ZEL_OK) {
        LogWrite(kLogLibraryError, L"handled some error.");
        first = result;
      }
    }
    return first;
  });
}

ZEL_EXTERN_C TZelResult ZEL_API TZelNic_PeekDeviceInstanceId(TZelNic* nic, const wchar_t** deviceInstanceId) {
  if (nic == nullptr || deviceInstanceId == nullptr) return ZEL_E_INVALID_ARGUMENT;
  *deviceInstanceId = nic->nic->PeekDeviceInstanceId();
  return ZEL_OK;
}

ZEL_EXTERN_C TZelResult ZEL_API TZelNic_IsProtocolInstalled(TZelNic* nic, TZelProtocolKind kind, uint8_t* installed) {
  return AskNic(L"TZelNic_IsProtocolInstalled", nic, kind, installed,
                [&](NetworkInterface& adapter) { return adapter.IsProtocolInstalled(kind); });
}

ZEL_EXTERN_C TZelResult ZEL_API TZelNic_IsProtocolEnabled(TZelNic* nic, TZelProtocolKind kind, uint8_t* enabled) {
  return AskNic(L"TZelNic_IsProtocolEnabled", nic, kind, enabled,
                [&](NetworkInterface& adapter) { return adapter.IsProtocolEnabled(kind); });
}

ZEL_EXTERN_C TZelResult ZEL_API TZelNic_IsAddressAssigned(TZelNic* nic, TZelProtocolKind kind, uint8_t* assigned) {
  return AskNic(L"TZelNic_IsAddressAssigned", nic, kind, assigned,
                [&](NetworkInterface& adapter) { return adapter.IsAddressAssigned(kind); });
}

ZEL_EXTERN_C TZelResult ZEL_API TZelNic_InstallProtocol(TZelNic* nic, TZelProtocolKind kind) {
  if (!IsKind(kind)) return ZEL_E_INVALID_ARGUMENT;
  // InstallProtocol answers with a number: zero or more counts as success and a negative value as
  // failure. The kind is checked before ChangeNic checks the handle, and the same holds for
  // Uninstall.
  return ChangeNic(L"TZelNic_InstallProtocol", nic,
                   [&](NetworkInterface& adapter) { return adapter.InstallProtocol(true, kind) >= 0; });
}

ZEL_EXTERN_C TZelResult ZEL_API TZelNic_UninstallProtocol(TZelNic* nic, TZelProtocolKind kind) {
  if (!IsKind(kind)) return ZEL_E_INVALID_ARGUMENT;
  return ChangeNic(L"TZelNic_UninstallProtocol", nic,
                   [&](NetworkInterface& adapter) { return adapter.InstallProtocol(false, kind) >= 0; });
}

ZEL_EXTERN_C TZelResult ZEL_API TZelNic_EnableProtocol(TZelNic* nic, TZelProtocolKind kind) {
  if (!IsKind(kind)) return ZEL_E_INVALID_ARGUMENT;
  // EnableProtocol's bool result maps directly to ZEL_OK or ZEL_E_FAILED, both here and in
  // DisableProtocol.
  return ChangeNic(L"TZelNic_EnableProtocol", nic,
                   [&](NetworkInterface& adapter) { return adapter.EnableProtocol(true, kind); });
}

ZEL_EXTERN_C TZelResult ZEL_API TZelNic_DisableProtocol(TZelNic* nic, TZelProtocolKind kind) {
  if (!IsKind(kind)) return ZEL_E_INVALID_ARGUMENT;
  return ChangeNic(L"TZelNic_DisableProtocol", nic,
                   [&](NetworkInterface& adapter) { return adapter.EnableProtocol(false, kind); });
}

ZEL_EXTERN_C TZelResult ZEL_API TZelNic_RenewAddress(TZelNic* nic) {
  // Renews this one adapter only, whereas TZelNicManager_RenewAddress walks every adapter.
  return ChangeNic(L"TZelNic_RenewAddress", nic, [](NetworkInterface& adapter) { return adapter.RenewAddress(); });
}

ZEL_EXTERN_C TZelResult ZEL_API TZelNic_GetAddressInfo(TZelNic* nic, const TZelIpAddr* address,
                                                       TZelNicAddressInfo* info) {
  if (nic == nullptr || address == nullptr || info == nullptr) return ZEL_E_INVALID_ARGUMENT;
  return Zel::GuardExport(L"TZelNic_GetAddressInfo", [&] {
    // The match is written into a local record and copied out only on success, so *info is left
    // unchanged when the result is ZEL_E_NOT_FOUND.
    TZelNicAddressInfo found = {};
    Lookup lookup{address, &found, false};
    nic->nic->EnumerateAddressInfo(&MatchAddress, &lookup);
    if (!lookup.found) return ZEL_E_NOT_FOUND;
    *info = found;
    return ZEL_OK;
  });
}

ZEL_EXTERN_C TZelResult ZEL_API TZelNic_EnumerateAddressInfo(TZelNic* nic, TZelNicAddressInfoCallback callback,
                                                             void* userData) {
  if (nic == nullptr || callback == nullptr) return ZEL_E_INVALID_ARGUMENT;
  return Zel::GuardExport(L"TZelNic_EnumerateAddressInfo", [&] {
    Walk<TZelNicAddressInfoCallback> walk{callback, userData};
    // The callback's answers go through Continues: a stop or error code ends the walk and is at
    // most logged. This export still returns ZEL_OK.
    nic->nic->EnumerateAddressInfo(&VisitAddress, &walk);
    return ZEL_OK;
  });
}

ZEL_EXTERN_C TZelResult ZEL_API TZelNic_EnumerateDnsAddress(TZelNic* nic, TZelNicDnsAddressCallback callback,
                                                            void* userData) {
  if (nic == nullptr || callback == nullptr) return ZEL_E_INVALID_ARGUMENT;
  return Zel::GuardExport(L"TZelNic_EnumerateDnsAddress", [&] {
    Walk<TZelNicDnsAddressCallback> walk{callback, userData};
    // As in the address walk, the DNS callback's answers can stop the walk but never become this
    // export's result.
    nic->nic->EnumerateDnsAddress(&VisitDnsServer, &walk);
    return ZEL_OK;
  });
}

ZEL_EXTERN_C TZelResult ZEL_API TZelNic_AddIpAddress(TZelNic* nic, const TZelIpAddr* address,
                                                     const TZelIpAddr* subnetMask, int32_t activeOnly) {
  if (nic == nullptr || address == nullptr) return ZEL_E_INVALID_ARGUMENT;
  // IPv4, type 4, needs a subnet mask; a missing mask is logged and answered with ZEL_E_FAILED
  // rather than ZEL_E_INVALID_ARGUMENT. For other types, a null mask passes through ValueOf as a
  // default IpAddress.
  if (address->type == 4 && subnetMask == nullptr) {
    LogWrite(kLogLibraryError, L"Invalid argument. IPv4 need subnet mask.");
    return ZEL_E_FAILED;
  }
  return ChangeNic(L"TZelNic_AddIpAddress", nic, [&](NetworkInterface& adapter) {
    // Any nonzero activeOnly is passed on as true.
    return adapter.AddIpAddress(ValueOf(address), ValueOf(subnetMask), activeOnly != 0);
  });
}

ZEL_EXTERN_C TZelResult ZEL_API TZelNic_DeleteIpAddress(TZelNic* nic, const TZelIpAddr* address) {
  // Only the address is checked here; a null adapter handle is rejected by ChangeNic.
  if (address == nullptr) return ZEL_E_INVALID_ARGUMENT;
  return ChangeNic(L"TZelNic_DeleteIpAddress", nic,
                   [&](NetworkInterface& adapter) { return adapter.DeleteIpAddress(ValueOf(address)); });
}

ZEL_EXTERN_C TZelResult ZEL_API TZelNic_AddDnsAddress(TZelNic* nic, const TZelIpAddr* dnsServer) {
  // The DNS changes follow the same pattern: the server pointer is checked here, the handle in
  // ChangeNic, and the adapter's bool answer becomes ZEL_OK or ZEL_E_FAILED.
  if (dnsServer == nullptr) return ZEL_E_INVALID_ARGUMENT;
  return ChangeNic(L"TZelNic_AddDnsAddress", nic,
                   [&](NetworkInterface& adapter) { return adapter.AddDnsAddress(ValueOf(dnsServer)); });
}

ZEL_EXTERN_C TZelResult ZEL_API TZelNic_DeleteDnsAddress(TZelNic* nic, const TZelIpAddr* dnsServer) {
  if (dnsServer == nullptr) return ZEL_E_INVALID_ARGUMENT;
  return ChangeNic(L"TZelNic_DeleteDnsAddress", nic,
                   [&](NetworkInterface& adapter) { return adapter.DeleteDnsAddress(ValueOf(dnsServer)); });
}
