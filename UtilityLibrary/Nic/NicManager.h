#pragma once
#include <map>
#include <string>

#include "UtilityLibrary/Nic/NetworkInterface.h"
#include "UtilityLibrary/WinBase/DeviceInfoSet.h"
#include "UtilityLibrary/WinBase/Platform.h"

namespace Kestrel::Nic {

// The adapters of the PC, one object per accepted device of the network
// adapter class, by device instance id.
class NicManager {
 public:
  // Throws Win32Exception "SetupDiGetClassDevs".
  NicManager();
  // Destroys any adapter objects still held.
  virtual ~NicManager();
  NicManager(const NicManager&) = delete;
  NicManager& operator=(const NicManager&) = delete;

  virtual bool IsOwnDevice(const WinBase::DeviceInfo& device) = 0;
  // A new adapter object, or none.
  virtual NetworkInterface* CreateInterface(const WinBase::DeviceInfoSet& deviceList,
                                            const WinBase::DeviceInfo& device) = 0;
  virtual void DestroyInterface(NetworkInterface* adapter);

  void Clear();
  // Opens the device list afresh and adds an object for every accepted
  // device; false when opening or reading the list failed (the adapters
  // found before stay). Exceptions other than Win32Exception pass.
  bool Update();

  const std::map<std::wstring, NetworkInterface*>& Adapters() const { return adapters_; }
  const WinBase::DeviceInfoSet& DeviceList() const { return deviceList_; }

 private:
  static bool AddDevice(const WinBase::DeviceInfoSet& set, const WinBase::DeviceInfo& device, void* user);

  std::map<std::wstring, NetworkInterface*> adapters_;
  WinBase::DeviceInfoSet deviceList_;
};

// Makes and ends the manager of one Windows version.
class NicManagerFactory {
 public:
  virtual ~NicManagerFactory();
  // A filled manager, or none when it cannot be made.
  virtual NicManager* CreateManager() = 0;
  virtual void DestroyManager(NicManager* manager);

 protected:
  // Clear and Update on a new manager; the manager whatever Update answered.
  // When Update throws, the manager is destroyed and the exception passes.
  static NicManager* Filled(NicManager* made);
};

// The command that renews the IPv6 addresses of the machine on a platform;
// empty below Windows XP.
std::wstring Ipv6RenewalCommand(WinBase::TZelPlatformCode code);
// Runs it; false when there is none, it fails to run or exits non-zero.
bool RenewIpv6Addresses();

}  // namespace Kestrel::Nic
