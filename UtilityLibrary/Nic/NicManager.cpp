/*
 * Keeps one owned adapter object per accepted device of the network adapter class, by instance id.
 * Update reopens the device list and walks it with AddDevice, which filters devices, asks the
 * derived IsOwnDevice and CreateInterface and adds the object. Clear and DestroyManager free
 * objects through DestroyInterface; factories fill new managers through Filled.
 */
#include "UtilityLibrary/Nic/NicManager.h"

#include <memory>
#include <new>

#include "UtilityLibrary/Nic/NetCfg.h"
#include "UtilityLibrary/WinBase/CommandLine.h"
#include "UtilityLibrary/WinBase/Win32Exception.h"

namespace Kestrel::Nic {

NicManager::NicManager() : deviceList_(NetworkAdapterClassGuid(), std::wstring(), nullptr) {}

NicManager::~NicManager() {
  for (auto& entry : adapters_) delete entry.second;
}

void NicManager::DestroyInterface(NetworkInterface* adapter) { delete adapter; }

void NicManager::Clear() {
  // The map is emptied after, so no freed pointer stays in it.
  for (auto& entry : adapters_) DestroyInterface(entry.second);
  adapters_.clear();
}

bool NicManager::Update() {
  // Outside the try so that the catch can unload it.
  WinBase::ConfigManager configManager;
  try {
    // A fresh list, so that adapters added since the last walk appear.
    deviceList_ = WinBase::DeviceInfoSet(NetworkAdapterClassGuid(), std::wstring(), nullptr);
    configManager.Load();
    deviceList_.Enumerate(&NicManager::AddDevice, &configManager, this);
    configManager.Unload();
  } catch (const WinBase::Win32Exception&) {
    configManager.Unload();
    return false;
  }
  return true;
}

bool NicManager::AddDevice(const WinBase::DeviceInfoSet& set, const WinBase::DeviceInfo& device, void* user) {
  auto* manager = static_cast<NicManager*>(user);
  ULONG status = 0;
  ULONG problem = 0;
  device.GetConfigManager()->GetDevNodeStatus(device.Data().DevInst, status, problem);
  // Problem devices with the all-ones code, then hidden ones and ones the derived manager does not
  // own, are skipped with true.
  if ((status & WinBase::kDevNodeHasProblem) != 0 && problem == 0xFFFFFFFF) return true;
  device.GetConfigManager()->GetDevNodeStatus(device.Data().DevInst, status, problem);
  if ((status & WinBase::kDevNodeNoShowInDm) != 0) return true;
  if (!manager->IsOwnDevice(device)) return true;
  NetworkInterface* adapter = manager->CreateInterface(set, device);
  // Only a failed allocation answers false.
  if (adapter == nullptr) return false;
  const std::wstring id = device.GetInstanceId();
  const auto inserted = manager->adapters_.emplace(id, adapter);
  if (!inserted.second) {
    // The same device listed twice: keep the first object.
    manager->DestroyInterface(adapter);
  }
  return true;
}

NicManagerFactory::~NicManagerFactory() = default;

void NicManagerFactory::DestroyManager(NicManager* manager) {
  // Clear runs the derived DestroyInterface before delete; the destructor then finds the map
  // empty.
  if (manager == nullptr) return;
  manager->Clear();
  delete manager;
}

NicManager* NicManagerFactory::Filled(NicManager* made) {
  // Held until filled: a walk that throws takes the manager, its adapters
  // and its device list with it.
  std::unique_ptr<NicManager> manager(made);
  if (!manager) return nullptr;
  manager->Clear();
  // Its answer is dropped; a manager whose walk failed comes back with what it found.
  manager->Update();
  return manager.release();
}

std::wstring Ipv6RenewalCommand(WinBase::TZelPlatformCode code) {
  // Any other code below Vista gets empty text, which RenewIpv6Addresses answers false for.
  if (code == WinBase::kPlatformWinXp || code == WinBase::kPlatformNt52) return L"netsh interface ipv6 renew";
  if (code >= WinBase::kPlatformVista) return L"ipconfig /renew6";
  return std::wstring();
}

bool RenewIpv6Addresses() {
  try {
    const std::wstring command = Ipv6RenewalCommand(WinBase::GetPlatformCode());
    if (command.empty()) return false;
    return WinBase::CommandLine(command).ExitCode() == 0;
  } catch (...) {
    return false;
  }
}

}  // namespace Kestrel::Nic
