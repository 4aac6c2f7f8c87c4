/*
 * Builds, refreshes and tears down the manager records of the four Windows version families.
 * NewNicManager allocates a zeroed record, makes the version's factory and asks it for a manager,
 * then fills a map from adapter keys to calloc'd handles whose nic field points at the manager's
 * adapters; unique_ptr owners undo every part if a step fails. UpdateNicManager and
 * DeleteNicManager free every handle before the adapters are cleared or the manager is destroyed
 * through the factory that made it.
 */
#include "UtilityLibrary/Zel/NicManagers.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>
#include <utility>

#include "UtilityLibrary/Nic/NicManager.h"
#include "UtilityLibrary/Nic/NicVersionManagers.h"
#include "UtilityLibrary/WinBase/Platform.h"
#include "UtilityLibrary/Zel/LibraryState.h"
#include "UtilityLibrary/Zel/ScopedFree.h"

namespace Kestrel::Zel {
namespace {

using Nic::NetworkInterface;
using Nic::NicManager;
using Nic::NicManagerFactory;
using WinBase::kLogLibraryError;
using WinBase::kLogLibraryFatal;
using WinBase::LogWrite;

// The next pointer is saved before the node is freed, and the list is reset to empty at the end,
// so a second release finds nothing to free.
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

// The record with its five lists empty (zero-filled); the version's text
// is logged when it cannot be made.
TZelNic* MakeNic(NetworkInterface* nic, const wchar_t* versionText) {
  // A null adapter gives a null handle, which BuildNics treats as the end of its walk.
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

// The nothrow form gives null when allocation fails, which InitializeVersion logs as a memory
// shortage.
template <typename Factory>
NicManagerFactory* NewFactory() {
  return new (std::nothrow) Factory();
}

// Owners for the parts of a record while it is set up; each lets go only
// when the whole record has been made.
struct NicMapRelease {
  // Every handle is freed before the map itself is deleted.
  void operator()(NicMap* nics) const {
    for (auto& entry : *nics) FreeNic(entry.second);
    delete nics;
  }
};
using NicMapOwner = std::unique_ptr<NicMap, NicMapRelease>;

struct ManagerRelease {
  NicManagerFactory* factory;
  // The manager is destroyed by the factory that created it, never by plain delete.
  void operator()(NicManager* manager) const { factory->DestroyManager(manager); }
};
using ManagerOwner = std::unique_ptr<NicManager, ManagerRelease>;

using FactoryOwner = std::unique_ptr<NicManagerFactory>;

// Handles for the manager's adapters in its order; stops at the first
// adapter that gives none, keeping those made.
void BuildNics(NicMap& nics, const NicManager& manager, TZelNicMakeFunction make) {
  // When make fails, the handles made so far stay in the map and the caller still reports success.
  for (const auto& entry : manager.Adapters()) {
    TZelNic* nic = make(entry.second);
    if (nic == nullptr) {
      LogWrite(kLogLibraryError, L"failed to make nic.");
      return;
    }
    // If emplace throws, the new handle is not yet in the map, so it is freed here before the
    // exception goes on.
    try {
      nics.emplace(entry.first, nic);
    } catch (...) {
      FreeNic(nic);
      throw;
    }
  }
}

// The shared step: the nics map, the manager from the factory and the
// adapter handles.
bool InitializeManager(TZelNicManager& record, NicManagerFactory& factory, TZelNicMakeFunction make) {
  // Declared first so that on failure the handles go before the adapters.
  ManagerOwner manager(nullptr, ManagerRelease{&factory});
  NicMapOwner nics(new (std::nothrow) NicMap());
  if (!nics) {
    LogWrite(kLogLibraryFatal, L"memory shortage");
    return false;
  }
  try {
    // An exception from the factory is logged and rethrown; InitializeVersion catches it.
    manager.reset(factory.CreateManager());
  } catch (...) {
    LogWrite(kLogLibraryError, L"failed to create object.");
    throw;
  }
  if (!manager) {
    LogWrite(kLogLibraryError, L"failed to create object.");
    return false;
  }
  // The owners let go only after the walk, so a throw from BuildNics releases both the map and the
  // manager.
  BuildNics(*nics, *manager, make);
  // The record's fields are written only on success; on failure they keep their zeroes.
  record.manager = manager.release();
  record.nics = nics.release();
  record.make = make;
  // UpdateNicManager frees old handles through this pointer.
  record.free = &FreeNic;
  return true;
}

bool InitializeVersion(TZelNicManager& record, const NicVersion& version) {
  // The factory stays owned until the manager set-up succeeds, so on failure it is deleted after
  // InitializeManager has finished with it.
  FactoryOwner factory(version.newFactory());
  if (!factory) {
    LogWrite(kLogLibraryFatal, L"memory shortage");
    return false;
  }
  bool made = false;
  // A bad_alloc is logged as a memory shortage and any other exception is swallowed; both end in
  // the failure branch with the version's initializeText.
  try {
    made = InitializeManager(record, *factory, version.make);
  } catch (const std::bad_alloc&) {
    LogWrite(kLogLibraryFatal, L"memory shortage");
  } catch (...) {
  }
  if (!made) {
    LogWrite(kLogLibraryError, version.initializeText);
    return false;
  }
  record.factory = factory.release();
  return true;
}

}  // namespace

const NicVersion kNicWin2000 = {&NewFactory<Nic::NicWin2000ManagerFactory>, &MakeWin2000Nic,
                                L"ZelNicManager_Initialize", L"TZelNicWin2000Manager_Initialize", kLogLibraryError};
const NicVersion kNicWinXp = {&NewFactory<Nic::NicWinXpManagerFactory>, &MakeWinXpNic, L"TZelNicManager_Initialize",
                              L"TZelNicWinXpManager_Initialize", kLogLibraryError};
// Vista logs its _New failure as fatal, the other three versions as an error.
const NicVersion kNicWinVista = {&NewFactory<Nic::NicWinVistaManagerFactory>, &MakeWinVistaNic,
                                 L"TZelNicManager_Initialize", L"TZelNicWinVistaManager_Initialize",
                                 kLogLibraryFatal};
const NicVersion kNicWin7 = {&NewFactory<Nic::NicWin7ManagerFactory>, &MakeWin7Nic, L"TZelNicManager_Initialize",
                             L"TZelNicWin7Manager_Initialize", kLogLibraryError};

void FreeNic(TZelNic* nic) {
  if (nic == nullptr) return;
  TZelNicNetInfo& info = nic->netInfo;
  for (TZelIpAddrList* list : {&info.ipAddrList, &info.subnetMaskList, &info.gatewayList, &info.nameServerList,
                               &info.dhcpServerList})
    ReleaseList(*list);
  std::free(nic);
}

const NicVersion* NicVersionOf(int32_t platformCode) {
  switch (platformCode) {
    case WinBase::kPlatformWin2000: return &kNicWin2000;
    case WinBase::kPlatformWinXp: return &kNicWinXp;
    case WinBase::kPlatformVista: return &kNicWinVista;
    case WinBase::kPlatformWin7: return &kNicWin7;
    default: break;
  }
  wchar_t text[64] = {};
  // Codes inside the Win32s to Win7 range that have no manager are logged as unsupported, and all
  // others as unknown.
  const bool known = platformCode >= WinBase::kPlatformWin32s && platformCode <= WinBase::kPlatformWin7;
  std::swprintf(text, 64, known ? L"unsupported OS [%d]" : L"unknown OS [%d]", static_cast<int>(platformCode));
  LogWrite(kLogLibraryError, text);
  return nullptr;
}

TZelResult NewNicManager(TZelNicManager** out, const NicVersion& version) {
  // Cleared before any other step, so every later failure leaves null in *out.
  if (out == nullptr) return ZEL_E_INVALID_ARGUMENT;
  *out = nullptr;
  try {
    // An exception from libcurl's set-up gives ZEL_E_FAILED.
    EnsureLibraryReady();
  } catch (...) {
    return ZEL_E_FAILED;
  }
  // ScopedFree frees the zeroed record on each early return, and release hands it to the caller
  // only on success.
  ScopedFree record(std::calloc(1, sizeof(TZelNicManager)));
  if (!record.get()) {
    LogWrite(kLogLibraryFatal, L"memory shortage");
    return ZEL_E_OUT_OF_MEMORY;
  }
  if (!InitializeVersion(*static_cast<TZelNicManager*>(record.get()), version)) {
    // A failed set-up leaves two log records: the version's initializeText, then newText at
    // newLevel.
    LogWrite(version.newLevel, version.newText);
    return ZEL_E_FAILED;
  }
  *out = static_cast<TZelNicManager*>(record.release());
  return ZEL_OK;
}

// The manager must not be null, since its fields are read at once.
void DeleteNicManager(TZelNicManager* manager) {
  // The handles go before the adapters they point to.
  NicMapOwner(std::exchange(manager->nics, nullptr)).reset();
  // The factory owner deletes the factory when it leaves scope, after it has destroyed its
  // manager.
  const FactoryOwner factory(std::exchange(manager->factory, nullptr));
  if (factory) factory->DestroyManager(std::exchange(manager->manager, nullptr));
  std::free(manager);
}

TZelResult UpdateNicManager(TZelNicManager& manager) {
  // Released first: a walk that throws must not leave handles to the
  // adapters that Clear destroys.
  for (auto& entry : *manager.nics) manager.free(entry.second);
  // The map is emptied after every handle is freed, so it never holds freed pointers.
  manager.nics->clear();
  manager.manager->Clear();
  // When Update fails, the map stays empty until a later update succeeds.
  if (!manager.manager->Update()) {
    LogWrite(kLogLibraryError, L"failed to update.");
    return ZEL_E_FAILED;
  }
  // Fresh handles are made with the record's own make function, in the order the manager now
  // gives.
  BuildNics(*manager.nics, *manager.manager, manager.make);
  return ZEL_OK;
}

}  // namespace Kestrel::Zel
