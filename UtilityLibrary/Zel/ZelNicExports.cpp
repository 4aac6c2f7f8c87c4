// The TZelNicManagerFactory, TZelNicManager and TZelNic families.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <new>
#include <string>

#include "UtilityLibrary/Interface/ZelNic.h"
#include "UtilityLibrary/Nic/NicManager.h"
#include "UtilityLibrary/Nic/NicVersionManagers.h"
#include "UtilityLibrary/WinBase/DebugLog.h"
#include "UtilityLibrary/WinBase/Platform.h"
#include "UtilityLibrary/Zel/ExportGuard.h"
#include "UtilityLibrary/Zel/ScopedFree.h"

using Kestrel::Nic::NetworkInterface;
using Kestrel::Nic::NicManager;
using Kestrel::Nic::NicManagerFactory;

// One node of an address list: an address handle and the next node.
struct TZelIpAddrNode {
  TZelNetAddr* address;
  TZelIpAddrNode* next;
};

// A list head of three words, all zero when empty.
struct TZelIpAddrList {
  TZelIpAddrNode* first;
  TZelIpAddrNode* last;
  uintptr_t count;
};

struct TZelNicNetInfo {
  uintptr_t reserved;
  TZelIpAddrList ipAddrList;
  TZelIpAddrList subnetMaskList;
  TZelIpAddrList gatewayList;
  TZelIpAddrList nameServerList;
  TZelIpAddrList dhcpServerList;
};

// One adapter; the interface object belongs to the manager.
struct TZelNic {
  NetworkInterface* nic;
  TZelNicNetInfo netInfo;
};

typedef TZelNic* (*TZelNicMakeFunction)(NetworkInterface* nic);
typedef void (*TZelNicFreeFunction)(TZelNic* nic);

// Ordered by device instance id, plain code-unit comparison.
using NicMap = std::map<std::wstring, TZelNic*>;

struct TZelNicManager {
  NicManager* manager;
  NicMap* nics;
  TZelNicMakeFunction make;
  TZelNicFreeFunction free;
  NicManagerFactory* factory;
};

struct TZelNicManagerFactory {
  int32_t platformCode;
};

namespace {

using namespace Kestrel;
using WinBase::kLogLibraryError;
using WinBase::kLogLibraryFatal;
using WinBase::LogWrite;

bool IsKind(TZelProtocolKind kind) { return kind == ZEL_PROTOCOL_IPV4 || kind == ZEL_PROTOCOL_IPV6; }

void ReleaseList(TZelIpAddrList& list) {
  TZelIpAddrNode* node = list.first;
  while (node != nullptr) {
    TZelIpAddrNode* next = node->next;
    if (node->address != nullptr) TZelNetAddr_Delete(node->address);
    std::free(node);
    node = next;
  }
  list = TZelIpAddrList{};
}

void FreeNic(TZelNic* nic) {
  if (nic == nullptr) return;
  TZelNicNetInfo& info = nic->netInfo;
  for (TZelIpAddrList* list : {&info.ipAddrList, &info.subnetMaskList, &info.gatewayList, &info.nameServerList,
                               &info.dhcpServerList})
    ReleaseList(*list);
  std::free(nic);
}

// The record with its five lists empty (zero-filled); the version's text
// is logged when it cannot be made.
TZelNic* MakeNic(NetworkInterface* nic, const wchar_t* versionText) {
  if (nic == nullptr) return nullptr;
  auto* record = static_cast<TZelNic*>(std::calloc(1, sizeof(TZelNic)));
  if (record == nullptr) {
    LogWrite(kLogLibraryFatal, L"memory shortage");
    LogWrite(kLogLibraryError, versionText);
    return nullptr;
  }
  record->nic = nic;
  return record;
}

TZelNic* MakeWin2000Nic(NetworkInterface* nic) { return MakeNic(nic, L"TZelNicWin2000_Initialize"); }
TZelNic* MakeWinXpNic(NetworkInterface* nic) { return MakeNic(nic, L"TZelNicWinXp_Initialize"); }
TZelNic* MakeWinVistaNic(NetworkInterface* nic) { return MakeNic(nic, L"TZelNicWinVista_Initialize"); }
TZelNic* MakeWin7Nic(NetworkInterface* nic) { return MakeNic(nic, L"TZelNicWin7_Initialize"); }

// What tells the four version managers apart.
struct Version {
  NicManagerFactory* (*newFactory)();
  TZelNicMakeFunction make;
  const wchar_t* initializeText;  // the shared step's failure text
  const wchar_t* newText;         // _New's failure text
  WinBase::TZelLogCode newLevel;
};

template <typename Factory>
NicManagerFactory* NewFactory() {
  return new (std::nothrow) Factory();
}

const Version kWin2000 = {&NewFactory<Nic::NicWin2000ManagerFactory>, &MakeWin2000Nic, L"ZelNicManager_Initialize",
                          L"TZelNicWin2000Manager_Initialize", kLogLibraryError};
const Version kWinXp = {&NewFactory<Nic::NicWinXpManagerFactory>, &MakeWinXpNic, L"TZelNicManager_Initialize",
                        L"TZelNicWinXpManager_Initialize", kLogLibraryError};
const Version kWinVista = {&NewFactory<Nic::NicWinVistaManagerFactory>, &MakeWinVistaNic,
                           L"TZelNicManager_Initialize", L"TZelNicWinVistaManager_Initialize", kLogLibraryFatal};
const Version kWin7 = {&NewFactory<Nic::NicWin7ManagerFactory>, &MakeWin7Nic, L"TZelNicManager_Initialize",
                       L"TZelNicWin7Manager_Initialize", kLogLibraryError};

void ReleaseNics(TZelNicManager& record) {
  if (record.nics == nullptr) return;
  for (auto& entry : *record.nics) record.free(entry.second);
  record.nics->clear();
}

// Handles for the manager's adapters in its order; stops at the first
// adapter that gives none, keeping those made.
void BuildNics(TZelNicManager& record) {
  for (const auto& entry : record.manager->Adapters()) {
    TZelNic* nic = record.make(entry.second);
    if (nic == nullptr) {
      LogWrite(kLogLibraryError, L"failed to make nic.");
      return;
    }
    try {
      record.nics->emplace(entry.first, nic);
    } catch (...) {
      record.free(nic);
      throw;
    }
  }
}

// The shared step: the nics map, the manager from the factory and the
// adapter handles.
bool InitializeManager(TZelNicManager& record, NicManagerFactory& factory, TZelNicMakeFunction make) {
  record.nics = new (std::nothrow) NicMap();
  if (record.nics == nullptr) {
    LogWrite(kLogLibraryFatal, L"memory shortage");
    return false;
  }
  NicManager* manager = nullptr;
  try {
    manager = factory.CreateManager();
  } catch (...) {
    delete record.nics;
    record.nics = nullptr;
    throw;
  }
  if (manager == nullptr) {
    LogWrite(kLogLibraryError, L"failed to create object.");
    delete record.nics;
    record.nics = nullptr;
    return false;
  }
  record.manager = manager;
  record.make = make;
  record.free = &FreeNic;
  BuildNics(record);
  return true;
}

// Undoes whatever part of the record was set up.
void EndManager(TZelNicManager& record, NicManagerFactory* factory) {
  if (record.manager != nullptr && factory != nullptr) factory->DestroyManager(record.manager);
  record.manager = nullptr;
  if (record.nics != nullptr) {
    for (auto& entry : *record.nics) FreeNic(entry.second);
    delete record.nics;
    record.nics = nullptr;
  }
}

bool InitializeVersion(TZelNicManager& record, const Version& version) {
  NicManagerFactory* factory = version.newFactory();
  if (factory == nullptr) {
    LogWrite(kLogLibraryFatal, L"memory shortage");
    return false;
  }
  bool made = false;
  try {
    made = InitializeManager(record, *factory, version.make);
  } catch (const std::bad_alloc&) {
    LogWrite(kLogLibraryFatal, L"memory shortage");
  } catch (...) {
  }
  if (!made) {
    LogWrite(kLogLibraryError, version.initializeText);
    EndManager(record, factory);
    delete factory;
    return false;
  }
  record.factory = factory;
  return true;
}

// Hands out a manager only when every step succeeded; *out is NULL otherwise.
TZelResult NewManager(TZelNicManager** out, const Version& version) {
  if (out == nullptr) return ZEL_E_INVALID_ARGUMENT;
  *out = nullptr;
  try {
    Zel::EnsureLibraryReady();
  } catch (...) {
    return ZEL_E_FAILED;
  }
  Zel::ScopedFree record(std::calloc(1, sizeof(TZelNicManager)));
  if (!record.get()) {
    LogWrite(kLogLibraryFatal, L"memory shortage");
    return ZEL_E_OUT_OF_MEMORY;
  }
  if (!InitializeVersion(*static_cast<TZelNicManager*>(record.get()), version)) {
    LogWrite(version.newLevel, version.newText);
    return ZEL_E_FAILED;
  }
  *out = static_cast<TZelNicManager*>(record.release());
  return ZEL_OK;
}

TZelResult DeleteManager(TZelNicManager* manager) {
  if (manager == nullptr) return ZEL_E_INVALID_ARGUMENT;
  return Zel::GuardExport(L"TZelNicManager_Delete", [&] {
    EndManager(*manager, manager->factory);
    delete manager->factory;
    std::free(manager);
    return ZEL_OK;
  });
}

// The version manager of a platform code; null with the log record of an
// unsupported or unknown code.
const Version* VersionOf(int32_t platformCode) {
  switch (platformCode) {
    case WinBase::kPlatformWin2000: return &kWin2000;
    case WinBase::kPlatformWinXp: return &kWinXp;
    case WinBase::kPlatformVista: return &kWinVista;
    case WinBase::kPlatformWin7: return &kWin7;
    default: break;
  }
  wchar_t text[64] = {};
  const bool known = platformCode >= WinBase::kPlatformWin32s && platformCode <= WinBase::kPlatformWin7;
  std::swprintf(text, 64, known ? L"unsupported OS [%d]" : L"unknown OS [%d]", static_cast<int>(platformCode));
  LogWrite(kLogLibraryError, text);
  return nullptr;
}

// Turns an address record into an address entry record for the caller.
TZelNicAddressInfo InfoOf(const Nic::AddressEntry& entry) {
  TZelNicAddressInfo info = {};
  info.address = entry.address;
  info.prefix = entry.prefix;
  info.prefixLength = entry.prefixLength;
  info.origin = entry.origin >= 1 && entry.origin <= 5 ? entry.origin : 0;
  return info;
}

int32_t EntryType(const Nic::AddressEntry& entry) {
  if (entry.family == Nic::AddressEntry::kIpv4) return 4;
  if (entry.family == Nic::AddressEntry::kIpv6) return 6;
  return 0;
}

struct Lookup {
  const TZelIpAddr* wanted;
  TZelNicAddressInfo* info;
  bool found;
};

bool MatchAddress(const Nic::AddressEntry& entry, void* user) {
  auto* lookup = static_cast<Lookup*>(user);
  const int32_t type = lookup->wanted->type;
  if (EntryType(entry) != type || (type != 4 && type != 6)) return true;
  if (std::memcmp(entry.address.address, lookup->wanted->address, type == 4 ? 4 : 16) != 0) return true;
  *lookup->info = InfoOf(entry);
  lookup->found = true;
  return false;
}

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
  const TZelNicAddressInfo info = InfoOf(entry);
  return Continues(walk->callback(&info, walk->userData));
}

bool VisitDnsServer(const TZelIpAddr& server, void* user) {
  auto* walk = static_cast<Walk<TZelNicDnsAddressCallback>*>(user);
  const TZelIpAddr copy = server;
  return Continues(walk->callback(&copy, walk->userData));
}

// A flag query on one adapter: the flag written only on success.
template <typename Ask>
TZelResult AskNic(const wchar_t* step, TZelNic* nic, TZelProtocolKind kind, uint8_t* flag, Ask ask) {
  if (nic == nullptr || flag == nullptr || !IsKind(kind)) return ZEL_E_INVALID_ARGUMENT;
  return Zel::GuardExport(step, [&] {
    *flag = ask(*nic->nic) ? 1 : 0;
    return ZEL_OK;
  });
}

template <typename Change>
TZelResult ChangeNic(const wchar_t* step, TZelNic* nic, Change change) {
  if (nic == nullptr) return ZEL_E_INVALID_ARGUMENT;
  return Zel::GuardExport(step, [&] { return change(*nic->nic) ? ZEL_OK : ZEL_E_FAILED; });
}

Nic::IpAddress ValueOf(const TZelIpAddr* address) {
  return address == nullptr ? Nic::IpAddress() : Nic::IpAddress::FromIpAddr(*address);
}

}  // namespace

ZEL_EXTERN_C TZelResult ZEL_API TZelNicManagerFactory_New(TZelNicManagerFactory** out) {
  if (out == nullptr) return ZEL_E_INVALID_ARGUMENT;
  *out = nullptr;
  return Zel::GuardExport(nullptr, [&] {
    Zel::ScopedFree record(std::calloc(1, sizeof(TZelNicManagerFactory)));
    if (!record.get()) {
      LogWrite(kLogLibraryFatal, L"memory shortage");
      return ZEL_E_OUT_OF_MEMORY;
    }
    static_cast<TZelNicManagerFactory*>(record.get())->platformCode = WinBase::GetPlatformCode();
    *out = static_cast<TZelNicManagerFactory*>(record.release());
    return ZEL_OK;
  });
}

ZEL_EXTERN_C TZelResult ZEL_API TZelNicManagerFactory_Delete(TZelNicManagerFactory* factory) {
  if (factory == nullptr) return ZEL_E_INVALID_ARGUMENT;
  std::free(factory);
  return ZEL_OK;
}

ZEL_EXTERN_C TZelNicManager* ZEL_API TZelNicManagerFactory_Create(TZelNicManagerFactory* factory) {
  if (factory == nullptr) return nullptr;
  return Zel::GuardExportValue<TZelNicManager*>(nullptr, nullptr, [&]() -> TZelNicManager* {
    const Version* version = VersionOf(factory->platformCode);
    if (version == nullptr) return nullptr;
    TZelNicManager* manager = nullptr;
    return NewManager(&manager, *version) == ZEL_OK ? manager : nullptr;
  });
}

ZEL_EXTERN_C void ZEL_API TZelNicManagerFactory_Release(TZelNicManagerFactory* factory, TZelNicManager* manager) {
  if (factory == nullptr || manager == nullptr) return;
  Zel::GuardExportValue<int>(0, nullptr, [&] {
    if (VersionOf(factory->platformCode) != nullptr) DeleteManager(manager);
    return 0;
  });
}

ZEL_EXTERN_C TZelResult ZEL_API TZelNicWin2000Manager_New(TZelNicManager** out) { return NewManager(out, kWin2000); }
ZEL_EXTERN_C TZelResult ZEL_API TZelNicWinXpManager_New(TZelNicManager** out) { return NewManager(out, kWinXp); }
ZEL_EXTERN_C TZelResult ZEL_API TZelNicWinVistaManager_New(TZelNicManager** out) {
  return NewManager(out, kWinVista);
}
ZEL_EXTERN_C TZelResult ZEL_API TZelNicWin7Manager_New(TZelNicManager** out) { return NewManager(out, kWin7); }

// Also exported as TZelNicWinXpManager_Delete, TZelNicWinVistaManager_Delete
// and TZelNicWin7Manager_Delete.
ZEL_EXTERN_C TZelResult ZEL_API TZelNicWin2000Manager_Delete(TZelNicManager* manager) {
  return DeleteManager(manager);
}

ZEL_EXTERN_C TZelResult ZEL_API TZelNicManager_Update(TZelNicManager* manager) {
  if (manager == nullptr) return ZEL_E_INVALID_ARGUMENT;
  return Zel::GuardExport(L"TZelNicManager_Update", [&] {
    manager->manager->Clear();
    const bool updated = manager->manager->Update();
    ReleaseNics(*manager);
    if (!updated) {
      LogWrite(kLogLibraryError, L"failed to update.");
      return ZEL_E_FAILED;
    }
    BuildNics(*manager);
    return ZEL_OK;
  });
}

ZEL_EXTERN_C TZelResult ZEL_API TZelNicManager_Enumerate(TZelNicManager* manager, TZelNicEnumerateCallback callback,
                                                         void* userData) {
  if (manager == nullptr || callback == nullptr) return ZEL_E_INVALID_ARGUMENT;
  for (const auto& entry : *manager->nics) {
    const int32_t answer = callback(entry.second, userData);
    if (answer == ZEL_STOP) return ZEL_OK;
    if (answer != 0) return answer;
  }
  return ZEL_OK;
}

ZEL_EXTERN_C TZelNic* ZEL_API TZelNicManager_GetNic(TZelNicManager* manager, const wchar_t* deviceInstanceId) {
  if (manager == nullptr || deviceInstanceId == nullptr) return nullptr;
  return Zel::GuardExportValue<TZelNic*>(nullptr, nullptr, [&]() -> TZelNic* {
    const auto found = manager->nics->find(deviceInstanceId);
    return found == manager->nics->end() ? nullptr : found->second;
  });
}

ZEL_EXTERN_C TZelResult ZEL_API TZelNicManager_IsProtocolInstalled(TZelNicManager* manager, TZelProtocolKind kind,
                                                                   uint8_t* installed) {
  if (manager == nullptr || installed == nullptr || !IsKind(kind)) return ZEL_E_INVALID_ARGUMENT;
  return Zel::GuardExport(L"TZelNicManager_IsProtocolInstalled", [&] {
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
  for (const auto& entry : *manager->nics) {
    if (entry.second == nullptr) continue;
    uint8_t one = 0;
    if (TZelNic_IsAddressAssigned(entry.second, kind, &one) == ZEL_OK && one != 0) {
      *assigned = 1;
      return ZEL_OK;
    }
  }
  *assigned = 0;
  return ZEL_OK;
}

ZEL_EXTERN_C TZelResult ZEL_API TZelNicManager_RenewAddress(TZelNicManager* manager, TZelProtocolKind kind) {
  if (kind == ZEL_PROTOCOL_IPV6) return Nic::RenewIpv6Addresses() ? ZEL_OK : ZEL_E_FAILED;
  if (kind != ZEL_PROTOCOL_IPV4 || manager == nullptr) return ZEL_E_INVALID_ARGUMENT;
  return Zel::GuardExport(L"TZelNicManager_RenewAddress", [&] {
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
  return ChangeNic(L"TZelNic_EnableProtocol", nic,
                   [&](NetworkInterface& adapter) { return adapter.EnableProtocol(true, kind); });
}

ZEL_EXTERN_C TZelResult ZEL_API TZelNic_DisableProtocol(TZelNic* nic, TZelProtocolKind kind) {
  if (!IsKind(kind)) return ZEL_E_INVALID_ARGUMENT;
  return ChangeNic(L"TZelNic_DisableProtocol", nic,
                   [&](NetworkInterface& adapter) { return adapter.EnableProtocol(false, kind); });
}

ZEL_EXTERN_C TZelResult ZEL_API TZelNic_RenewAddress(TZelNic* nic) {
  return ChangeNic(L"TZelNic_RenewAddress", nic, [](NetworkInterface& adapter) { return adapter.RenewAddress(); });
}

ZEL_EXTERN_C TZelResult ZEL_API TZelNic_GetAddressInfo(TZelNic* nic, const TZelIpAddr* address,
                                                       TZelNicAddressInfo* info) {
  if (nic == nullptr || address == nullptr || info == nullptr) return ZEL_E_INVALID_ARGUMENT;
  return Zel::GuardExport(L"TZelNic_GetAddressInfo", [&] {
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
    nic->nic->EnumerateAddressInfo(&VisitAddress, &walk);
    return ZEL_OK;
  });
}

ZEL_EXTERN_C TZelResult ZEL_API TZelNic_EnumerateDnsAddress(TZelNic* nic, TZelNicDnsAddressCallback callback,
                                                            void* userData) {
  if (nic == nullptr || callback == nullptr) return ZEL_E_INVALID_ARGUMENT;
  return Zel::GuardExport(L"TZelNic_EnumerateDnsAddress", [&] {
    Walk<TZelNicDnsAddressCallback> walk{callback, userData};
    nic->nic->EnumerateDnsAddress(&VisitDnsServer, &walk);
    return ZEL_OK;
  });
}

ZEL_EXTERN_C TZelResult ZEL_API TZelNic_AddIpAddress(TZelNic* nic, const TZelIpAddr* address,
                                                     const TZelIpAddr* subnetMask, int32_t activeOnly) {
  if (nic == nullptr || address == nullptr) return ZEL_E_INVALID_ARGUMENT;
  if (address->type == 4 && subnetMask == nullptr) {
    LogWrite(kLogLibraryError, L"Invalid argument. IPv4 need subnet mask.");
    return ZEL_E_FAILED;
  }
  return ChangeNic(L"TZelNic_AddIpAddress", nic, [&](NetworkInterface& adapter) {
    return adapter.AddIpAddress(ValueOf(address), ValueOf(subnetMask), activeOnly != 0);
  });
}

ZEL_EXTERN_C TZelResult ZEL_API TZelNic_DeleteIpAddress(TZelNic* nic, const TZelIpAddr* address) {
  if (address == nullptr) return ZEL_E_INVALID_ARGUMENT;
  return ChangeNic(L"TZelNic_DeleteIpAddress", nic,
                   [&](NetworkInterface& adapter) { return adapter.DeleteIpAddress(ValueOf(address)); });
}

ZEL_EXTERN_C TZelResult ZEL_API TZelNic_AddDnsAddress(TZelNic* nic, const TZelIpAddr* dnsServer) {
  if (dnsServer == nullptr) return ZEL_E_INVALID_ARGUMENT;
  return ChangeNic(L"TZelNic_AddDnsAddress", nic,
                   [&](NetworkInterface& adapter) { return adapter.AddDnsAddress(ValueOf(dnsServer)); });
}

ZEL_EXTERN_C TZelResult ZEL_API TZelNic_DeleteDnsAddress(TZelNic* nic, const TZelIpAddr* dnsServer) {
  if (dnsServer == nullptr) return ZEL_E_INVALID_ARGUMENT;
  return ChangeNic(L"TZelNic_DeleteDnsAddress", nic,
                   [&](NetworkInterface& adapter) { return adapter.DeleteDnsAddress(ValueOf(dnsServer)); });
}
