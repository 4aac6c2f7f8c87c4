#pragma once
#include "UtilityLibrary/Nic/NicManager.h"

namespace Kestrel::Nic {

// The adapter managers of Windows 2000, XP (and Server 2003), and Vista
// and 7: which devices they take and the adapter objects they build.
class NicWin2000Manager : public NicManager {
 public:
  bool IsOwnDevice(const WinBase::DeviceInfo& device) override;
  NetworkInterface* CreateInterface(const WinBase::DeviceInfoSet& deviceList,
                                    const WinBase::DeviceInfo& device) override;
};

// Takes wired and wireless adapters only (media subtype 1 or 2).
class NicWinXpManager : public NicManager {
 public:
  bool IsOwnDevice(const WinBase::DeviceInfo& device) override;
  NetworkInterface* CreateInterface(const WinBase::DeviceInfoSet& deviceList,
                                    const WinBase::DeviceInfo& device) override;
};

class NicWinVistaManager : public NicManager {
 public:
  bool IsOwnDevice(const WinBase::DeviceInfo& device) override;
  NetworkInterface* CreateInterface(const WinBase::DeviceInfoSet& deviceList,
                                    const WinBase::DeviceInfo& device) override;
};

class NicWin2000ManagerFactory : public NicManagerFactory {
 public:
  NicManager* CreateManager() override;
};

class NicWinXpManagerFactory : public NicManagerFactory {
 public:
  NicManager* CreateManager() override;
};

class NicWinVistaManagerFactory : public NicManagerFactory {
 public:
  NicManager* CreateManager() override;
};

// Windows 7 uses the Vista manager.
class NicWin7ManagerFactory : public NicManagerFactory {
 public:
  NicManager* CreateManager() override;
};

}  // namespace Kestrel::Nic
