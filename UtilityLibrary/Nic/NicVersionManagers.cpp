/*
 * Gives each Windows version its adapter manager and factory. Managers choose the devices they
 * take and build their version's adapter with nothrow new, so a failed allocation answers null;
 * factories build managers the same way and fill them through Filled.
 */
#include "UtilityLibrary/Nic/NicVersionManagers.h"

#include <new>

#include "UtilityLibrary/Nic/Implements/WinVistaImpl.h"
#include "UtilityLibrary/Nic/NetCfg.h"

namespace Kestrel::Nic {

using Implements::Win2000Impl;
using Implements::WinVistaImpl;
using Implements::WinXpImpl;

bool NicWin2000Manager::IsOwnDevice(const WinBase::DeviceInfo& device) {
  return IsPhysicalAdapter(device.GetInstanceId());
}

NetworkInterface* NicWin2000Manager::CreateInterface(const WinBase::DeviceInfoSet& deviceList,
                                                     const WinBase::DeviceInfo& device) {
  // nothrow covers only allocation: a throwing constructor, such as one with an unreadable
  // description, still throws.
  return new (std::nothrow) Win2000Impl(deviceList, device);
}

bool NicWinXpManager::IsOwnDevice(const WinBase::DeviceInfo& device) {
  const std::wstring id = device.GetInstanceId();
  if (!IsPhysicalAdapter(id)) return false;
  // Looked up by the adapter's instance GUID; any subtype but 1 and 2 drops the device.
  const uint32_t mediaSubType = Implements::GetMediaSubType(FindAdapterInstanceGuid(id));
  return mediaSubType == 1 || mediaSubType == 2;
}

NetworkInterface* NicWinXpManager::CreateInterface(const WinBase::DeviceInfoSet& deviceList,
                                                   const WinBase::DeviceInfo& device) {
  return new (std::nothrow) WinXpImpl(deviceList, device);
}

bool NicWinVistaManager::IsOwnDevice(const WinBase::DeviceInfo& device) {
  // Takes every physical adapter, like the Windows 2000 manager.
  return IsPhysicalAdapter(device.GetInstanceId());
}

NetworkInterface* NicWinVistaManager::CreateInterface(const WinBase::DeviceInfoSet& deviceList,
                                                      const WinBase::DeviceInfo& device) {
  return new (std::nothrow) WinVistaImpl(deviceList, device);
}

// A null allocation gives a null manager; the NicManager constructor's Win32Exception still
// passes.
NicManager* NicWin2000ManagerFactory::CreateManager() { return Filled(new (std::nothrow) NicWin2000Manager()); }
NicManager* NicWinXpManagerFactory::CreateManager() { return Filled(new (std::nothrow) NicWinXpManager()); }
NicManager* NicWinVistaManagerFactory::CreateManager() { return Filled(new (std::nothrow) NicWinVistaManager()); }
NicManager* NicWin7ManagerFactory::CreateManager() { return Filled(new (std::nothrow) NicWinVistaManager()); }

}  // namespace Kestrel::Nic
